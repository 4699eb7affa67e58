#pragma once
// The vendor's addresses and the product version, fixed at build time.
// The addresses are placeholders of the reserved example domain.

inline constexpr char ZCompanyEmail[] = "support@pellwick.example";
inline constexpr char ZCompanyWWW[] = "https://pellwick.example";
inline constexpr char ZVersion[] = "1.0.0";
