#pragma once
// Switches LC_NUMERIC to a locale that writes and reads ',' as the decimal
// point, for tests that numbers keep '.' whatever locale a host sets; the
// previous locale comes back at the end of the scope. Machines without such
// a locale leave the locale alone (IsActive false: skip the test).
#include <clocale>
#include <string>

class ZCommaLocale {
public:
  ZCommaLocale() : Previous(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) {
        Active = true;
        break;
      }
  }
  ~ZCommaLocale() { std::setlocale(LC_NUMERIC, Previous.c_str()); }
  ZCommaLocale(const ZCommaLocale&) = delete;
  ZCommaLocale& operator=(const ZCommaLocale&) = delete;

  bool IsActive() const { return Active; }

private:
  std::string Previous;
  bool Active = false;
};
