#pragma once
// The vendor's addresses and the product version, fixed at build time.
// The addresses are read from the product definition when the build is
// configured (its "email", and the scheme and host of its "www"), so that
// the definition is the one place that holds them; until there is a site
// they are placeholders of the reserved example domain.

extern const char ZCompanyEmail[];
extern const char ZCompanyWWW[];
inline constexpr char ZVersion[] = "1.0.0";
