#pragma once
// The run shared by the fuzz targets of the oscillator editors' preset
// windows: each child of the document (with the preset mark, as the preset
// manager loads it) goes through a fresh window's LoadPreset into a fresh
// oscillator, check inspects it, and what the window then saves must load
// again into another oscillator and pass the check too.
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/style/ZWindowsModule.h"

template <class Window, class Check>
void FuzzOscillatorWindowPresets(const uint8_t* data, size_t size, Check check) {
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;
  root.SetFlags(uint8(root.GetFlags() | 1));
  int n = 0;
  for (ZXmlItem* preset = root.GetChildren().GetFirst(); preset && n < 4; preset = preset->GetNext(), ++n) {
    ZOscillator oscillator;
    ZControl owner(module->GetRootControl(), ZStringT<60>("Owner"));
    auto* editor = new ZOscillatorEditor(owner, ZStringT<60>("Editor"));
    Window window(oscillator, *editor);
    try {
      window.LoadPreset(*preset, &window);
    } catch (const ZException&) {
      continue;
    }
    check(oscillator);
    // What was saved loads again, into a fresh oscillator.
    ZXmlItem again(ZStringT<60>("preset"));
    window.SavePreset(again, 0, window, 1, ZStringT<60>());
    again.SetFlags(1);
    ZOscillator copy;
    Window second(copy, *editor);
    try {
      second.LoadPreset(again, &second);
    } catch (const ZException&) {
      __builtin_trap();
    }
    check(copy);
  }
}
