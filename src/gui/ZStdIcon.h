#pragma once
// ZStdIcon: the standard icons that menus, buttons, contents and windows
// show, numbered in the order documents name them. Enumerators carry their
// keyword as name ("rotate-left" as rotate_left; delete_, export_ and
// import_ where the keyword is a reserved word of the language).
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZStdIcon {
  enum Enum : int32 {
    left, right, up, down, leftthin, rightthin, upthin, downthin, righttriangle, lefttriangle, uptriangle,
    downtriangle, add, delete_, duplicate, report, list, eye, rotate_left, rotate_right, reorder, sort,
    sortdown, minus, mul, div, close, maximize, unmaximize, minimize, help, collapse, collapseh, fullscreen,
    showpopup, load, save, saveas, download, upload, export_, import_, directory, directoryup, drive, ok,
    cancel, enable, pencil, selector, eraser, hand, aim, arrow, undo, redo, snaphorizontal, snapvertical, grid,
    fadeout, fadein, lock, unlock, clipboardcopy, clipboardpaste, play, mute, pause, record, start, stop,
    repeat, rewindleft, rewindright, nextsong, prevsong, input, sidechain, output, invertphase, panic, sound,
    zoomin, zoomout, zoomdefault, parallel, serial, swap, feedback, bullet1, bullet2, bullet3, checkboxoff,
    checkboxon, checkboxgrayed, www, mail, message, phone, video, audio, midi, facebook, twitter, youtube,
    thumbup, thumbdown, starfull, starempty, heartfull, heartempty, presets, randomize, process, settings, menu,
    reset, meters, metervu, analyse, normalize, search, dragndrop, keyboard, tap, eq, graph, clock, layout,
    morphing, network, link, bypass, user, signal, pin, bell, stepsequencer
  };
  static constexpr int Count = 138;
  static constexpr Enum Fallback = left;
  static constexpr const char* Names[Count] = {
      "left", "right", "up", "down", "leftthin", "rightthin", "upthin", "downthin", "righttriangle",
      "lefttriangle", "uptriangle", "downtriangle", "add", "delete", "duplicate", "report", "list", "eye",
      "rotate-left", "rotate-right", "reorder", "sort", "sortdown", "minus", "mul", "div", "close", "maximize",
      "unmaximize", "minimize", "help", "collapse", "collapseh", "fullscreen", "showpopup", "load", "save",
      "saveas", "download", "upload", "export", "import", "directory", "directoryup", "drive", "ok", "cancel",
      "enable", "pencil", "selector", "eraser", "hand", "aim", "arrow", "undo", "redo", "snaphorizontal",
      "snapvertical", "grid", "fadeout", "fadein", "lock", "unlock", "clipboardcopy", "clipboardpaste", "play",
      "mute", "pause", "record", "start", "stop", "repeat", "rewindleft", "rewindright", "nextsong", "prevsong",
      "input", "sidechain", "output", "invertphase", "panic", "sound", "zoomin", "zoomout", "zoomdefault",
      "parallel", "serial", "swap", "feedback", "bullet1", "bullet2", "bullet3", "checkboxoff", "checkboxon",
      "checkboxgrayed", "www", "mail", "message", "phone", "video", "audio", "midi", "facebook", "twitter",
      "youtube", "thumbup", "thumbdown", "starfull", "starempty", "heartfull", "heartempty", "presets",
      "randomize", "process", "settings", "menu", "reset", "meters", "metervu", "analyse", "normalize",
      "search", "dragndrop", "keyboard", "tap", "eq", "graph", "clock", "layout", "morphing", "network", "link",
      "bypass", "user", "signal", "pin", "bell", "stepsequencer"};
  // The icon a keyword names, ignoring case; left for an empty or unknown
  // text. The first call of the process builds the lookup table.
  static Enum ParseString(const ZStringT<60>& text) { return ZParseKeyword<ZStdIcon>(text); }
};
