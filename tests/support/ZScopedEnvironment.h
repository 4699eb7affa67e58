#pragma once
// Sets or unsets environment variables for the life of the object and puts
// back the values they had. Tests that compute folders from HOME and the
// XDG variables point them into a temporary folder with it.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ZScopedEnvironment {
public:
  ZScopedEnvironment() = default;
  ~ZScopedEnvironment() {
    for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }
  ZScopedEnvironment(const ZScopedEnvironment&) = delete;
  ZScopedEnvironment& operator=(const ZScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

private:
  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};
