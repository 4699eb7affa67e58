#pragma once
// The modulators' side-chain filter over the dynamics preprocessor. The
// plug-in layers below cannot link this library, so it installs itself as
// their side-chain filter factory.
//
// Call once at start-up, before plug-ins are created (any thread).
void ZInstallLFOSideChainPreprocessor();
