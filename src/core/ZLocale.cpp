#include "core/ZLocale.h"

#include <climits>
#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZStringFormatter.h"

const char* const ZNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constinit ZLocale Locale;
constinit ZLocale LocaleC;

namespace {

// 1/440 and 12/ln 2: note numbers from frequencies, A4 = 440 Hz = 69.
constexpr double InverseA4 = 0.0022727272727272726;
constexpr double SemitonesPerLn = 17.31234049066756;
// 20/ln 10: decibels from the natural logarithm of a gain.
constexpr double DecibelsPerLn = 8.685889638065037;

// Nearest integer, halves to even (the default rounding mode). Like the
// processor's conversion, NaN and values outside 32 bits give INT_MIN, which
// every caller below treats as out of range.
int Round(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= double(INT_MIN) && r <= double(INT_MAX))) return INT_MIN;
  return int(r);
}

ZStringT<60> Fixed(double value, int decimals) {
  ZStringT<60> text;
  text.InitializeFloat(value, char(decimals));
  return text;
}

ZStringT<60> Integer(long long value) {
  ZStringT<60> text;
  text.InitializeInt(value);
  return text;
}

// Pitch class and octave of a note number, floor division for negatives.
ZStringT<60> NoteName(long long note) {
  const long long octave = (note >= 0 ? note / 12 : -((-note + 11) / 12)) - 1;
  ZStringT<60> text(ZNoteNames[note - (octave + 1) * 12]);
  text << Integer(octave);
  return text;
}

}  // namespace

ZStringT<60> ZVOLUMETOSTRING_NODB(double gain) {
  if (gain < 1e-10) return "-inf";
  const double decibels = std::log(gain) * DecibelsPerLn;
  return Fixed(decibels, std::fabs(decibels) >= 10 ? 1 : 2);
}

ZStringT<60> ZVOLUMETOSTRING(double gain) {
  if (gain < 1e-10) return "silence";
  ZStringT<60> text = ZVOLUMETOSTRING_NODB(gain);
  text << ZStringT<60>(" dB");
  return text;
}

ZStringT<60> ZFREQUENCYTOSTRING(double hertz) {
  const double a = std::fabs(hertz);
  if (a < 9.9999e-6) return "0 Hz";
  ZStringT<60> text;
  if (a >= 9999.9999999999) {
    text = Fixed(hertz / 1000, 1);
    text << ZStringT<60>(" kHz");
    return text;
  }
  if (a >= 999.9999999999)
    text = Integer(Round(hertz));
  else
    text = Fixed(hertz, a >= 99.9999999999 ? 1 : a >= 9.9999999999 ? 2 : a >= 0.9999999999 ? 3 : 4);
  text << ZStringT<60>(" Hz");
  return text;
}

double ZSTRINGTOFREQUENCY(const ZStringT<60>& text) {
  const double value = text.GetDouble();
  return text.SearchT("kHz", 0) >= 0 ? value * 1000 : value;
}

ZStringT<60> ZFREQUENCYTOSTRINGASNOTE(double hertz) {
  const int note = Round(std::log(hertz * InverseA4) * SemitonesPerLn + 69);
  if (note < -1200) return ZStringT<60>();
  return NoteName(note);
}

ZStringT<60> ZFREQUENCYTOSTRINGASNOTEWITHCENTS(double hertz) {
  // Note numbers raised by 1200 so that the ones kept are not negative.
  const double v = std::log(hertz * InverseA4) * SemitonesPerLn + 1269;
  const int c = Round(v);
  if (c < 0) return ZStringT<60>();
  return ZStringFormatter("{0}{1} ({2+} cents)")
      .arg(ZStringT<60>(ZNoteNames[c % 12]))
      .arg(c / 12 - 101)
      .arg(Round((v - c) * 100));
}

ZStringT<60> ZNoteToString(int note) { return NoteName(note); }

ZStringT<60> ZPANTOSTRING(double pan) {
  if (std::fabs(pan) < 1e-10) return "center";
  ZStringT<60> text;
  if (pan > 0) {
    text = Integer(Round(pan * 100));
    text << ZStringT<60>("% right");
  } else {
    text = Integer(Round(-pan * 100));
    text << ZStringT<60>("% left");
  }
  return text;
}

ZStringT<60> ZPHASETOSTRING(double phase) {
  const ZStringT<60> degree(u"\u00B0", 1);
  if (std::fabs(phase) < 1e-10) return ZStringFormatter("0{0} (0%)").arg(degree);
  return ZStringFormatter("{0}{1} ({2.1}%)").arg(Round(360 * phase)).arg(degree).arg(phase * 100);
}

ZStringT<60> ZLocale::TimeToStringMS(double seconds) const {
  const double a = std::fabs(seconds);
  if (a < 1e-10) return "0 ms";
  const double ms = seconds * 1000;
  ZStringT<60> text;
  if (a < 1e-4)
    text = Fixed(ms, 3);
  else if (a < 0.001)
    text = Fixed(ms, 2);
  else if (a < 0.01)
    text = Fixed(ms, 1);
  else
    text = Integer(Round(ms));
  text << ZStringT<60>(" ms");
  return text;
}

ZStringT<60> ZLocale::TimeToStringMSInt(int milliseconds, char inMilliseconds) const {
  if (milliseconds == 0) return "0 s";
  long long ms = milliseconds;
  ZStringT<60> text;
  if (ms < 0) {
    text = "-";
    ms = -ms;
  }
  const int r = int(ms % 1000);
  if (inMilliseconds && r != 0) {
    text << Integer(ms) << ZStringT<60>("ms");
    return text;
  }
  text << Integer(ms / 1000);
  if (r == 0) {
    text << ZStringT<60>(" s");
    return text;
  }
  // Fraction digits without trailing zeros.
  char fraction[5] = {',', char('0' + r / 100), 0, 0, 0};
  if (r % 100 != 0) {
    fraction[2] = char('0' + r / 10 % 10);
    if (r % 10 != 0) fraction[3] = char('0' + r % 10);
  }
  text << ZStringT<60>(fraction);
  return text;
}

ZStringT<60> ZLocale::PercentsToString(double ratio) const {
  if (std::fabs(ratio) >= 0.01) return ZStringFormatter("{0.1}%").arg(ratio * 100);
  return ZStringFormatter("{0.2}%").arg(ratio * 100);
}

ZStringT<60> ZLocale::PercentsToStringPlus(double ratio) const {
  if (std::fabs(ratio) >= 0.01) return ZStringFormatter("{0+.1}%").arg(ratio * 100);
  return ZStringFormatter("{0+.2}%").arg(ratio * 100);
}

// --- Language and country keywords ------------------------------------------------

const char* const ZLocale::Language::Names[Count] = {
    "Default", "C", "Abkhazian", "Afan", "Afar", "Afrikaans", "Albanian", "Amharic", "Arabic", "Armenian",
    "Assamese", "Aymara", "Azerbaijani", "Bashkir", "Basque", "Bengali", "Bhutani", "Bihari", "Bislama",
    "Breton", "Bulgarian", "Burmese", "Byelorussian", "Cambodian", "Catalan", "Chinese", "Corsican", "Croatian",
    "Czech", "Danish", "Dutch", "English", "Esperanto", "Estonian", "Faroese", "Fiji", "Finnish", "French",
    "Frisian", "Gaelic", "Galician", "Georgian", "German", "Greek", "Greenlandic", "Guarani", "Gujarati",
    "Hausa", "Hebrew", "Hindi", "Hungarian", "Icelandic", "Indonesian", "Interlingua", "Interlingue",
    "Inuktitut", "Inupiak", "Irish", "Italian", "Japanese", "Javanese", "Kannada", "Kashmiri", "Kazakh",
    "Kinyarwanda", "Kirghiz", "Korean", "Kurdish", "Kurundi", "Laothian", "Latin", "Latvian", "Lingala",
    "Lithuanian", "Macedonian", "Malagasy", "Malay", "Malayalam", "Maltese", "Maori", "Marathi", "Moldavian",
    "Mongolian", "Nauru", "Nepali", "Norwegian", "Occitan", "Oriya", "Pashto", "Persian", "Polish",
    "Portuguese", "Punjabi", "Quechua", "RhaetoRomance", "Romanian", "Russian", "Samoan", "Sangho", "Sanskrit",
    "Serbian", "SerboCroatian", "Sesotho", "Setswana", "Shona", "Sindhi", "Singhalese", "Siswati", "Slovak",
    "Slovenian", "Somali", "Spanish", "Sundanese", "Swahili", "Swedish", "Tagalog", "Tajik", "Tamil", "Tatar",
    "Telugu", "Thai", "Tibetan", "Tigrinya", "Tonga", "Tsonga", "Turkish", "Turkmen", "Twi", "Uigur",
    "Ukrainian", "Urdu", "Uzbek", "Vietnamese", "Volapuk", "Welsh", "Wolof", "Xhosa", "Yiddish", "Yoruba",
    "Zhuang", "Zulu", "Nynorsk"};

const char* const ZLocale::Country::Names[Count] = {
    "Default", "Afghanistan", "Albania", "Algeria", "AmericanSamoa", "Andorra", "Angola", "Anguilla",
    "Antarctica", "AntiguaAndBarbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan",
    "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda",
    "Bhutan", "Bolivia", "BosniaAndHerzegowina", "Botswana", "BouvetIsland", "Brazil",
    "BritishIndianOceanTerritory", "BruneiDarussalam", "Bulgaria", "BurkinaFaso", "Burundi", "Cambodia",
    "Cameroon", "Canada", "CapeVerde", "CaymanIslands", "CentralAfricanRepublic", "Chad", "Chile", "China",
    "ChristmasIsland", "CocosIslands", "Colombia", "Comoros", "DemocraticRepublicOfCongo",
    "PeoplesRepublicOfCongo", "CookIslands", "CostaRica", "IvoryCoast", "Croatia", "Cuba", "Cyprus",
    "CzechRepublic", "Denmark", "Djibouti", "Dominica", "DominicanRepublic", "EastTimor", "Ecuador", "Egypt",
    "ElSalvador", "EquatorialGuinea", "Eritrea", "Estonia", "Ethiopia", "FalklandIslands", "FaroeIslands",
    "Fiji", "Finland", "France", "MetropolitanFrance", "FrenchGuiana", "FrenchPolynesia",
    "FrenchSouthernTerritories", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar", "Greece",
    "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "Guinea", "GuineaBissau", "Guyana", "Haiti",
    "HeardAndMcDonaldIslands", "Honduras", "HongKong", "Hungary", "Iceland", "India", "Indonesia", "Iran",
    "Iraq", "Ireland", "Israel", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
    "DemocraticRepublicOfKorea", "RepublicOfKorea", "Kuwait", "Kyrgyzstan", "Lao", "Latvia", "Lebanon",
    "Lesotho", "Liberia", "LibyanArabJamahiriya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau",
    "Macedonia", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "MarshallIslands",
    "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia",
    "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru", "Nepal", "Netherlands",
    "NetherlandsAntilles", "NewCaledonia", "NewZealand", "Nicaragua", "Niger", "Nigeria", "Niue",
    "NorfolkIsland", "NorthernMarianaIslands", "Norway", "Oman", "Pakistan", "Palau", "PalestinianTerritory",
    "Panama", "PapuaNewGuinea", "Paraguay", "Peru", "Philippines", "Pitcairn", "Poland", "Portugal",
    "PuertoRico", "Qatar", "Reunion", "Romania", "RussianFederation", "Rwanda", "SaintKittsAndNevis", "StLucia",
    "StVincentAndTheGrenadines", "Samoa", "SanMarino", "SaoTomeAndPrincipe", "SaudiArabia", "Senegal",
    "Seychelles", "SierraLeone", "Singapore", "Slovakia", "Slovenia", "SolomonIslands", "Somalia",
    "SouthAfrica", "SouthGeorgiaAndTheSouthSandwichIslands", "Spain", "SriLanka", "StHelena",
    "StPierreAndMiquelon", "Sudan", "Suriname", "SvalbardAndJanMayenIslands", "Swaziland", "Sweden",
    "Switzerland", "SyrianArabRepublic", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau",
    "Tonga", "TrinidadAndTobago", "Tunisia", "Turkey", "Turkmenistan", "TurksAndCaicosIslands", "Tuvalu",
    "Uganda", "Ukraine", "UnitedArabEmirates", "UnitedKingdom", "UnitedStates",
    "UnitedStatesMinorOutlyingIslands", "Uruguay", "Uzbekistan", "Vanuatu", "VaticanCityState", "Venezuela",
    "VietNam", "BritishVirginIslands", "USVirginIslands", "WallisAndFutunaIslands", "WesternSahara", "Yemen",
    "Yugoslavia", "Zambia", "Zimbabwe"};

ZLocale::Language::Enum ZLocale::Language::ParseString(const ZStringT<60>& text) {
  return ZParseKeyword<Language>(text);
}

ZLocale::Country::Enum ZLocale::Country::ParseString(const ZStringT<60>& text) {
  return ZParseKeyword<Country>(text);
}
