#pragma once
// ZChannelMode: which channels of a bus a plug-in processes and how (the
// user's "ChannelMode" setting), with the channel limits of each mode.
#include "core/ZKeywordResolver.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZChannelMode {
  enum Enum : int32 {
    LeftRight = 0,
    Left = 1,
    Right = 2,
    Mono = 3,
    Stereo = 4,
    MonoStereo = 5,
    LeftRightNeg = 6,
    LeftZeroRight = 7,
    RightZeroLeft = 8,
    MonoZeroStereo = 9,
    StereoZeroMono = 10,
    Surround = 11,
    Ambisonics = 12,
  };
  static constexpr int Count = 13;
  static constexpr const char* Names[Count] = {
      "Left + Right", "Left",       "Right",      "Mono",     "Stereo",
      "Mono + Stereo", "Left + Right (neg)", "Left & zero Right", "Right & zero Left",
      "Mono & zero Stereo", "Stereo & zero Mono", "Surround", "Ambisonics"};

  // Channels that the mode carries out of the bus.
  static constexpr int MaxChannels(int mode) {
    constexpr int32 table[Count] = {2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 8, 64};
    return IsValid(mode) ? table[mode] : 2;
  }
  // Channels that the plug-in processes in the mode.
  static constexpr int MaxProcessingChannels(int mode) {
    return mode == Surround ? 8 : mode == Ambisonics ? 64 : 2;
  }
  // Whether the mode works on mid and side signals.
  static constexpr bool IsMS(int mode) {
    return mode == Mono || mode == Stereo || mode == MonoStereo || mode == MonoZeroStereo || mode == StereoZeroMono;
  }
  // Surround and Ambisonics need more than two channels.
  static constexpr bool IsMultichannel(int mode) { return mode == Surround || mode == Ambisonics; }
  static constexpr bool IsValid(int mode) { return mode >= 0 && mode < Count; }
  // The mode named by text (ignoring case), or -1. Any thread.
  static int ParseString(const ZStringT<60>& text) {
    static ZKeywordResolver<Count> resolver(Names);
    return resolver.Get(text);
  }

  // Channels of an Ambisonics signal by order index 0 ... 6 (first to
  // seventh order); indices outside give the nearest end.
  static constexpr int AmbisonicsOrderCount = 7;
  static constexpr int AmbisonicsChannels(int orderIndex) {
    return orderIndex < 0 ? 4 : orderIndex >= AmbisonicsOrderCount ? 64 : (orderIndex + 2) * (orderIndex + 2);
  }
};
