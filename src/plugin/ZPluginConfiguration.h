#pragma once
// The plug-ins' settings documents in the user's data folders:
// "ZPluginConfiguration.xml", directly in the maker's user data folder,
// shared by all of the maker's plug-ins and only read; and
// "GlobalConfiguration.xml", in the plug-in module's own folder, which keeps
// this plug-in's editor layout ("GUI") and is written when the user
// switches layouts. Both are ZXmlItem documents whose settings are integer
// attributes of the root item.
//
// The ZAudioPlugin operations of the same names are thin forms of these.
// They run on the user-interface thread or during start-up; no lock guards
// the files. Reading never fails: a missing or damaged file leaves the item
// as it was, named "Configuration". Writing throws ZException.
#include "core/ZString.h"

class ZModule;
class ZXmlItem;

struct ZPluginConfiguration {
  static constexpr char SharedFileName[] = "ZPluginConfiguration.xml";
  static constexpr char FileName[] = "GlobalConfiguration.xml";
  static constexpr char RootName[] = "Configuration";
  // Sub-items that a save never keeps.
  static constexpr char DroppedItemName[] = "BandPluginDefaultSettings";

  // The shared file, without fall-back to the all-users folder.
  static ZStringT<60> GetSharedPath();
  // The plug-in's file in the module's own user data folder.
  static ZStringT<60> GetPath(const ZModule& module);
  // The plug-in's file in the folder of that name inside the maker's user
  // data folder, which is made when missing.
  static ZStringT<60> GetAlternativePath(const ZStringT<60>& folder);

  // Loads the document at path into item (any form ZXmlItem::Load reads).
  // A ZException on the way is swallowed and the item named
  // "Configuration"; other exceptions pass on.
  static void Load(ZXmlItem& item, const ZStringT<60>& path);
  // Names the item "Configuration", deletes its "BandPluginDefaultSettings"
  // sub-items and writes it to path as compressed ZBX (text XML while
  // ZXmlItem::DisableZBX is on). Throws ZException when it cannot write.
  static void Save(ZXmlItem& item, const ZStringT<60>& path);

  // Sets the process-wide settings from a loaded shared configuration:
  // ZAudioPluginBase::AutomationCompatibilityMode ("ACM", 0 or 1) and the
  // switches of ZAudioPlugin, each from the low byte of its attribute or
  // its default when the attribute is missing.
  static void ApplyShared(const ZXmlItem& item);
};
