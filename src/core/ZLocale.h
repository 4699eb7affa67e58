#pragma once
// Texts of the physical quantities that knobs, parameter displays, host
// automation lanes and graph axes show: gains, frequencies, notes, panorama,
// phase, times and percentages, plus the frequency text read back. Their
// thresholds, decimals and units are what users read and what documents
// hold, so they must not change.
//
// All functions are pure (the note table is constant): any thread may call
// them. None of them fails; out-of-range inputs give the zero texts
// ("silence", "-inf", "0 Hz", "center", "0 ms", "0 s", an empty note).
// Numbers use '.' as the decimal point, except the axis labels of
// TimeToStringMSInt, which use ','. Building a text may allocate.
#include "core/ZString.h"
#include "core/ZTypes.h"

// Pitch-class names, sharps only: "C", "C#" ... "B".
extern const char* const ZNoteNames[12];

// Linear gain as decibels with " dB": 1 decimal from 10 dB magnitude on,
// else 2; "silence" below 1e-10.
ZStringT<60> ZVOLUMETOSTRING(double gain);
// The same number without unit; "-inf" below 1e-10.
ZStringT<60> ZVOLUMETOSTRING_NODB(double gain);
// "440.0 Hz", "2500 Hz", "12.3 kHz", "0.5000 Hz"; "0 Hz" near zero.
ZStringT<60> ZFREQUENCYTOSTRING(double hertz);
// The leading number (',' or '.' as the point), times 1000 when the text
// holds "kHz" in any case.
double ZSTRINGTOFREQUENCY(const ZStringT<60>& text);
// Nearest note with octave, A4 = 440 Hz ("A4", "C#4"); empty for zero,
// negative or vanishing frequencies.
ZStringT<60> ZFREQUENCYTOSTRINGASNOTE(double hertz);
// Nearest note, octave and cents: "A4 (+39 cents)"; empty as above.
ZStringT<60> ZFREQUENCYTOSTRINGASNOTEWITHCENTS(double hertz);
// Note number (60 = C4) as name and octave; below 0 the octave keeps
// falling (-1 gives B-2).
ZStringT<60> ZNoteToString(int note);
// "center", "50% right", "25% left".
ZStringT<60> ZPANTOSTRING(double pan);
// Phase as a fraction of a cycle: degrees and percent, "90° (25.0%)".
ZStringT<60> ZPHASETOSTRING(double phase);

// The members do not depend on the instance; callers use Locale.
class ZLocale {
public:
  constexpr ZLocale() = default;

  // Languages and countries as settings documents and "language" and
  // "country" values name them. ParseString reads a keyword in any case
  // (English, Default for an empty or unknown text); the first lookup of
  // each builds its table.
  struct Language {
    enum Enum : int32 {
      Default, C, Abkhazian, Afan, Afar, Afrikaans, Albanian, Amharic, Arabic, Armenian, Assamese, Aymara,
      Azerbaijani, Bashkir, Basque, Bengali, Bhutani, Bihari, Bislama, Breton, Bulgarian, Burmese, Byelorussian,
      Cambodian, Catalan, Chinese, Corsican, Croatian, Czech, Danish, Dutch, English, Esperanto, Estonian,
      Faroese, Fiji, Finnish, French, Frisian, Gaelic, Galician, Georgian, German, Greek, Greenlandic, Guarani,
      Gujarati, Hausa, Hebrew, Hindi, Hungarian, Icelandic, Indonesian, Interlingua, Interlingue, Inuktitut,
      Inupiak, Irish, Italian, Japanese, Javanese, Kannada, Kashmiri, Kazakh, Kinyarwanda, Kirghiz, Korean,
      Kurdish, Kurundi, Laothian, Latin, Latvian, Lingala, Lithuanian, Macedonian, Malagasy, Malay, Malayalam,
      Maltese, Maori, Marathi, Moldavian, Mongolian, Nauru, Nepali, Norwegian, Occitan, Oriya, Pashto, Persian,
      Polish, Portuguese, Punjabi, Quechua, RhaetoRomance, Romanian, Russian, Samoan, Sangho, Sanskrit, Serbian,
      SerboCroatian, Sesotho, Setswana, Shona, Sindhi, Singhalese, Siswati, Slovak, Slovenian, Somali, Spanish,
      Sundanese, Swahili, Swedish, Tagalog, Tajik, Tamil, Tatar, Telugu, Thai, Tibetan, Tigrinya, Tonga, Tsonga,
      Turkish, Turkmen, Twi, Uigur, Ukrainian, Urdu, Uzbek, Vietnamese, Volapuk, Welsh, Wolof, Xhosa, Yiddish,
      Yoruba, Zhuang, Zulu, Nynorsk
    };
    static constexpr int Count = 142;
    static constexpr Enum Fallback = English;
    static const char* const Names[Count];
    static Enum ParseString(const ZStringT<60>& text);
  };
  struct Country {
    enum Enum : int32 {
      Default, Afghanistan, Albania, Algeria, AmericanSamoa, Andorra, Angola, Anguilla, Antarctica,
      AntiguaAndBarbuda, Argentina, Armenia, Aruba, Australia, Austria, Azerbaijan, Bahamas, Bahrain,
      Bangladesh, Barbados, Belarus, Belgium, Belize, Benin, Bermuda, Bhutan, Bolivia, BosniaAndHerzegowina,
      Botswana, BouvetIsland, Brazil, BritishIndianOceanTerritory, BruneiDarussalam, Bulgaria, BurkinaFaso,
      Burundi, Cambodia, Cameroon, Canada, CapeVerde, CaymanIslands, CentralAfricanRepublic, Chad, Chile, China,
      ChristmasIsland, CocosIslands, Colombia, Comoros, DemocraticRepublicOfCongo, PeoplesRepublicOfCongo,
      CookIslands, CostaRica, IvoryCoast, Croatia, Cuba, Cyprus, CzechRepublic, Denmark, Djibouti, Dominica,
      DominicanRepublic, EastTimor, Ecuador, Egypt, ElSalvador, EquatorialGuinea, Eritrea, Estonia, Ethiopia,
      FalklandIslands, FaroeIslands, Fiji, Finland, France, MetropolitanFrance, FrenchGuiana, FrenchPolynesia,
      FrenchSouthernTerritories, Gabon, Gambia, Georgia, Germany, Ghana, Gibraltar, Greece, Greenland, Grenada,
      Guadeloupe, Guam, Guatemala, Guinea, GuineaBissau, Guyana, Haiti, HeardAndMcDonaldIslands, Honduras,
      HongKong, Hungary, Iceland, India, Indonesia, Iran, Iraq, Ireland, Israel, Italy, Jamaica, Japan, Jordan,
      Kazakhstan, Kenya, Kiribati, DemocraticRepublicOfKorea, RepublicOfKorea, Kuwait, Kyrgyzstan, Lao, Latvia,
      Lebanon, Lesotho, Liberia, LibyanArabJamahiriya, Liechtenstein, Lithuania, Luxembourg, Macau, Macedonia,
      Madagascar, Malawi, Malaysia, Maldives, Mali, Malta, MarshallIslands, Martinique, Mauritania, Mauritius,
      Mayotte, Mexico, Micronesia, Moldova, Monaco, Mongolia, Montserrat, Morocco, Mozambique, Myanmar, Namibia,
      Nauru, Nepal, Netherlands, NetherlandsAntilles, NewCaledonia, NewZealand, Nicaragua, Niger, Nigeria, Niue,
      NorfolkIsland, NorthernMarianaIslands, Norway, Oman, Pakistan, Palau, PalestinianTerritory, Panama,
      PapuaNewGuinea, Paraguay, Peru, Philippines, Pitcairn, Poland, Portugal, PuertoRico, Qatar, Reunion,
      Romania, RussianFederation, Rwanda, SaintKittsAndNevis, StLucia, StVincentAndTheGrenadines, Samoa,
      SanMarino, SaoTomeAndPrincipe, SaudiArabia, Senegal, Seychelles, SierraLeone, Singapore, Slovakia,
      Slovenia, SolomonIslands, Somalia, SouthAfrica, SouthGeorgiaAndTheSouthSandwichIslands, Spain, SriLanka,
      StHelena, StPierreAndMiquelon, Sudan, Suriname, SvalbardAndJanMayenIslands, Swaziland, Sweden,
      Switzerland, SyrianArabRepublic, Taiwan, Tajikistan, Tanzania, Thailand, Togo, Tokelau, Tonga,
      TrinidadAndTobago, Tunisia, Turkey, Turkmenistan, TurksAndCaicosIslands, Tuvalu, Uganda, Ukraine,
      UnitedArabEmirates, UnitedKingdom, UnitedStates, UnitedStatesMinorOutlyingIslands, Uruguay, Uzbekistan,
      Vanuatu, VaticanCityState, Venezuela, VietNam, BritishVirginIslands, USVirginIslands,
      WallisAndFutunaIslands, WesternSahara, Yemen, Yugoslavia, Zambia, Zimbabwe
    };
    static constexpr int Count = 241;
    static constexpr Enum Fallback = Default;
    static const char* const Names[Count];
    static Enum ParseString(const ZStringT<60>& text);
  };

  // Seconds as milliseconds with " ms": 3 decimals below 0.1 ms, 2 below
  // 1 ms, 1 below 10 ms, then whole milliseconds; "0 ms" near zero.
  ZStringT<60> TimeToStringMS(double seconds) const;
  // Axis label of whole milliseconds: "2 s", "1,5", "1,005"; with the flag
  // a count that is not whole seconds stays in milliseconds ("1500ms").
  // A negative count gets '-' before the text of its magnitude.
  ZStringT<60> TimeToStringMSInt(int milliseconds, char inMilliseconds) const;
  // Ratio as percent: 1 decimal from 1 % on, else 2 ("50.0%", "0.50%").
  ZStringT<60> PercentsToString(double ratio) const;
  // The same with a plus before positive values.
  ZStringT<60> PercentsToStringPlus(double ratio) const;

private:
  // Keeps the object's size; nothing reads it (clang sees that once every
  // member is compiled in one batch).
  [[maybe_unused]] int64 Word = 1;
};

extern ZLocale Locale;
extern ZLocale LocaleC;
