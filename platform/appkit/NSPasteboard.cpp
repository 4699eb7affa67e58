// Drag pasteboard, file panels and the alert panel.
#include "appkit/NSPasteboard.h"

#include <memory>

#include "appkit/ZMessageBox.h"

std::deque<NSSavePanel::Answer> NSSavePanel::Script;

void NSPasteboard::setPropertyList(const std::string& type, const std::vector<std::string>& list) { Types[type] = list; }

// Types are tried in the order of the argument, not of the pasteboard. A type declared without
// data still counts as available here, even though dataForType returns null for it.
std::optional<std::string> NSPasteboard::availableTypeFromArray(const std::vector<std::string>& types) const {
  for (const std::string& t : types)
    if (Types.count(t)) return t;
  return std::nullopt;
}

const std::vector<std::string>* NSPasteboard::dataForType(const std::string& type) const {
  auto it = Types.find(type);
  // Returns null both for a type never set and for a type declared without data, whose optional is
  // empty.
  return it != Types.end() && it->second ? &*it->second : nullptr;
}

std::string NSURLFileURLWithPath(const std::string& path) { return "file://" + path; }

std::string NSURLPath(const std::string& url) {
  static const std::string scheme = "file://";
  return url.compare(0, scheme.size(), scheme) == 0 ? url.substr(scheme.size()) : url;
}

namespace {
std::unique_ptr<NSSavePanel>& AppKitLastPanel() {
  static std::unique_ptr<NSSavePanel> panel;
  return panel;
}
}  // namespace

NSSavePanel* NSSavePanel::savePanel() {
  // Each new savePanel or openPanel destroys the previous panel, so a pointer returned by an
  // earlier call is no longer valid.
  AppKitLastPanel() = std::make_unique<NSSavePanel>();
  return AppKitLastPanel().get();
}

NSOpenPanel* NSOpenPanel::openPanel() {
  auto panel = std::make_unique<NSOpenPanel>();
  panel->Save = false;
  NSOpenPanel* p = panel.get();
  AppKitLastPanel() = std::move(panel);
  return p;
}

NSSavePanel* NSSavePanel::LastPanel() { return AppKitLastPanel().get(); }

long NSSavePanel::runModal() {
  if (Script.empty()) return NSModalResponseCancel;
  Answer a = Script.front();
  Script.pop_front();
  // ChosenURL changes only on an OK answer; a cancel leaves the URL of an earlier OK in place.
  if (a.Response == NSModalResponseOK) ChosenURL = NSURLFileURLWithPath(a.Path);
  return a.Response;
}

void NSRunAlertPanel(const std::string& title, const std::string& message) {
  const std::string text = title + ": " + message;
  ZPlatformShowMessageBox(text.data(), text.size());
}
