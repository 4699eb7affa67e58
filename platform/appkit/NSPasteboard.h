#pragma once
// The drag pasteboard, the dragging sender, the open and save panels and the
// alert panel. Panels answer from a script that tests fill; the alert is
// written through the message-box stand-in. Main thread only.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline const char* const NSFilenamesPboardType = "NSFilenamesPboardType";
inline const char* const NSFilesPromisePboardType = "NSFilesPromisePboardType";
inline const char* const NSPasteboardTypeFileURL = "public.file-url";

// A pasteboard holds, per type, raw data and (for list types) a property
// list of strings: paths, names or file URLs ("file://" and a path).
class NSPasteboard {
public:
  void setPropertyList(const std::string& type, const std::vector<std::string>& list);
  // A type whose data is missing (the source failed to provide it).
  void declareTypeWithoutData(const std::string& type) { Types[type]; }
  // The first of types this pasteboard has, else nullopt.
  std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;
  // Null when the type is missing or has no data.
  const std::vector<std::string>* dataForType(const std::string& type) const;
  const std::vector<std::string>* propertyListForType(const std::string& type) const { return dataForType(type); }

private:
  std::map<std::string, std::optional<std::vector<std::string>>> Types;
};

enum : unsigned { NSDragOperationNone = 0, NSDragOperationCopy = 1, NSDragOperationLink = 2, NSDragOperationGeneric = 4 };

// The sender of drag messages.
class NSDraggingInfo {
public:
  NSPasteboard& draggingPasteboard() { return Pasteboard; }
  unsigned draggingSourceOperationMask() const { return OperationMask; }
  // The names of the promised files the source writes into the folder
  // (a file URL); the folder asked for is recorded.
  std::vector<std::string> namesOfPromisedFilesDroppedAtDestination(const std::string& folderURL) {
    PromiseFolder = folderURL;
    return PromisedNames;
  }
  NSPasteboard Pasteboard;
  unsigned OperationMask = NSDragOperationGeneric;
  std::vector<std::string> PromisedNames;
  std::string PromiseFolder;
};

// "file://" followed by the path.
std::string NSURLFileURLWithPath(const std::string& path);
// The path of a file URL (the text itself when it is not one).
std::string NSURLPath(const std::string& url);

enum : long { NSModalResponseCancel = 0, NSModalResponseOK = 1 };

// The open and save panels: runModal takes the next scripted answer (a
// cancel when the script is empty); the settings made are kept for tests.
class NSSavePanel {
public:
  virtual ~NSSavePanel() = default;
  static NSSavePanel* savePanel();
  void setTitle(const std::string& title) { Title = title; }
  long runModal();
  // The chosen file URL, valid after an OK.
  const std::string& URL() const { return ChosenURL; }

  std::string Title;
  bool Save = true;
  bool AllowsMultipleSelection = true, CanChooseDirectories = true, CanChooseFiles = true, FloatingPanel = false;

  struct Answer {
    long Response = NSModalResponseCancel;
    std::string Path;
  };
  static std::deque<Answer> Script;
  // The last panel run, for tests.
  static NSSavePanel* LastPanel();

protected:
  std::string ChosenURL;
};

class NSOpenPanel : public NSSavePanel {
public:
  static NSOpenPanel* openPanel();
  void setAllowsMultipleSelection(bool flag) { AllowsMultipleSelection = flag; }
  void setCanChooseDirectories(bool flag) { CanChooseDirectories = flag; }
  void setCanChooseFiles(bool flag) { CanChooseFiles = flag; }
  void setFloatingPanel(bool flag) { FloatingPanel = flag; }
};

// A modal alert with a title and message (through the message-box
// stand-in, as "title: message").
void NSRunAlertPanel(const std::string& title, const std::string& message);
