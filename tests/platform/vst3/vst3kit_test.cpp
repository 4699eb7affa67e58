// The VST 3 kit stand-in on its own: reference counting and interface
// queries, the factory, parameter objects, buses, and the host half.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "vst3/vst3host.h"
#include "vst3/vst3plugin.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vst3kitTests {
namespace {

struct Probe : FObject {
  static inline int Destroyed = 0;
  ~Probe() override { ++Destroyed; }
};

FUnknown* MakeProbe(void* context) {
  if (context) return nullptr;
  return new Probe;
}

TEST(Vst3Kit, ObjectsCountReferencesAndDieWithTheLast) {
  Probe::Destroyed = 0;
  Probe* probe = new Probe;
  EXPECT_EQ(probe->addRef(), 2u);
  void* asUnknown = nullptr;
  EXPECT_EQ(probe->queryInterface(FUnknown::iid.Bytes, &asUnknown), kResultOk);
  EXPECT_EQ(probe->getReferenceCount(), 3u);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(probe->queryInterface(IPlugView::iid.Bytes, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
  probe->release();
  probe->release();
  EXPECT_EQ(Probe::Destroyed, 0);
  probe->release();
  EXPECT_EQ(Probe::Destroyed, 1);
}

TEST(Vst3Kit, FactoryCreatesItsClassesAndReportsFailures) {
  PFactoryInfo info{};
  CopyString8(info.vendor, "Maker", 64);
  CPluginFactory* factory = new CPluginFactory(info);
  gPluginFactory = factory;
  PClassInfo2 c{};
  std::memcpy(c.cid, "0123456789abcdef", 16);
  CopyString8(c.name, "Probe", 64);
  ASSERT_TRUE(factory->registerClass(c, &MakeProbe));
  PClassInfo2 failing = c;
  std::memcpy(failing.cid, "fedcba9876543210", 16);
  ASSERT_TRUE(factory->registerClass(failing, &MakeProbe, reinterpret_cast<void*>(1)));
  EXPECT_EQ(factory->countClasses(), 2);

  PClassInfo plain{};
  ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
  EXPECT_STREQ(plain.name, "Probe");
  EXPECT_EQ(factory->getClassInfo(2, &plain), kInvalidArgument);

  Probe::Destroyed = 0;
  void* object = nullptr;
  ASSERT_EQ(factory->createInstance("0123456789abcdef", FUnknown::iid.Bytes, &object), kResultOk);
  static_cast<FUnknown*>(object)->release();
  EXPECT_EQ(Probe::Destroyed, 1);
  // An object without the interface asked for is released again.
  EXPECT_EQ(factory->createInstance("0123456789abcdef", IPlugView::iid.Bytes, &object), kNoInterface);
  EXPECT_EQ(Probe::Destroyed, 2);
  EXPECT_EQ(factory->createInstance("fedcba9876543210", FUnknown::iid.Bytes, &object), kResultFalse);
  EXPECT_EQ(factory->createInstance("no such class...", FUnknown::iid.Bytes, &object), kInvalidArgument);

  factory->release();
  EXPECT_EQ(gPluginFactory, nullptr);
}

std::string Hex(const FUID& id) {
  std::string text;
  char digits[3];
  for (char byte : id.Bytes) {
    std::snprintf(digits, sizeof(digits), "%02X", unsigned(uint8(byte)));
    text += digits;
  }
  return text;
}

TEST(Vst3Kit, IdentifiersAreThePublishedBytesInTheOrderUsedOffWindows) {
  // Each 32-bit group most significant byte first (Windows hosts swap the
  // first three fields instead).
  struct Case {
    const FUID* Id;
    const char* Bytes;
  };
  const Case cases[] = {
      {&FUnknown::iid, "0000000000000000C000000000000046"},
      {&IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
      {&IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
      {&IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
      {&IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
      {&IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
      {&Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(*c.Id), c.Bytes);
  const FUID* all[] = {&FUnknown::iid, &IPluginBase::iid, &IPluginFactory::iid, &IPluginFactory2::iid,
                       &IPluginFactory3::iid, &IComponent::iid, &IAudioProcessor::iid, &IEditController::iid,
                       &IEditController2::iid, &IUnitInfo::iid, &IMidiMapping::iid, &ChannelContext::IInfoListener::iid,
                       &IConnectionPoint::iid, &IMessage::iid, &IAttributeList::iid, &IBStream::iid,
                       &IParameterChanges::iid, &IParamValueQueue::iid, &IEventList::iid, &IComponentHandler::iid,
                       &IComponentHandler3::iid, &IContextMenu::iid, &IContextMenuTarget::iid,
                       &IParameterFinder::iid, &IHostApplication::iid, &IPlugView::iid, &IPlugFrame::iid,
                       &IPlugViewContentScaleSupport::iid, &Linux::IRunLoop::iid, &Linux::IEventHandler::iid,
                       &Linux::ITimerHandler::iid};
  std::set<std::string> distinct;
  for (const FUID* id : all) distinct.insert(Hex(*id));
  EXPECT_EQ(distinct.size(), std::size(all));
}

// A host written in C sees only the table of functions: slot n is the n-th
// published method, the object pointer its first argument.
template <class R, class... A>
R CallSlot(void* object, int slot, A... arguments) {
  using Function = R (*)(void*, A...);
  Function* table = *static_cast<Function**>(object);
  return table[slot](object, arguments...);
}

TEST(Vst3Kit, AHostCallingThroughTheTableReachesTheFactorysMethods) {
  PFactoryInfo info{};
  CopyString8(info.vendor, "Maker", 64);
  CPluginFactory* factory = new CPluginFactory(info);
  PClassInfo2 c{};
  std::memcpy(c.cid, "0123456789abcdef", 16);
  CopyString8(c.name, "Probe", 64);
  CopyString8(c.version, "1.2", 64);
  factory->registerClass(c, &MakeProbe);
  void* host = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.Bytes, &host), kResultOk);

  PFactoryInfo read{};
  EXPECT_EQ((CallSlot<tresult, PFactoryInfo*>(host, 3, &read)), kResultOk);
  EXPECT_STREQ(read.vendor, "Maker");
  EXPECT_EQ(CallSlot<int32>(host, 4), 1);
  PClassInfo2 second{};
  EXPECT_EQ((CallSlot<tresult, int32, PClassInfo2*>(host, 7, 0, &second)), kResultOk);
  EXPECT_STREQ(second.name, "Probe");
  PClassInfoW wide{};
  EXPECT_EQ((CallSlot<tresult, int32, PClassInfoW*>(host, 8, 0, &wide)), kResultOk);
  EXPECT_EQ(std::u16string(wide.name), u"Probe");
  EXPECT_EQ(std::u16string(wide.version), u"1.2");
  EXPECT_EQ(CallSlot<uint32>(host, 1), 3u);  // addRef
  EXPECT_EQ(CallSlot<uint32>(host, 2), 2u);  // release
  EXPECT_EQ(CallSlot<uint32>(host, 2), 1u);
  // The host's last release deletes it (ASan sees any second delete).
  EXPECT_EQ(CallSlot<uint32>(host, 2), 0u);
}

TEST(Vst3Kit, ParametersClampAndConvertBySteps) {
  ParameterContainer container;
  const TChar title[] = u"Mode";
  Parameter* mode = container.addParameter(title, nullptr, 2, 0.5, ParameterInfo::kCanAutomate, 7);
  EXPECT_EQ(container.getParameter(7), mode);
  EXPECT_EQ(container.getParameter(8), nullptr);
  EXPECT_DOUBLE_EQ(mode->getNormalized(), 0.5);
  EXPECT_DOUBLE_EQ(mode->toPlain(0.99), 2.0);
  EXPECT_DOUBLE_EQ(mode->toPlain(1.0), 2.0);
  EXPECT_DOUBLE_EQ(mode->toNormalized(1.0), 0.5);
  mode->setNormalized(3.0);
  EXPECT_DOUBLE_EQ(mode->getNormalized(), 1.0);
  mode->setNormalized(-1.0);
  EXPECT_DOUBLE_EQ(mode->getNormalized(), 0.0);
  container.removeAll();
  EXPECT_EQ(container.getParameterCount(), 0);
}

TEST(Vst3Kit, LongTextsStopAt127UnitsAndBusesReportTheirChannels) {
  std::u16string longName(200, u'x');
  AudioBus bus(longName.c_str(), kAux, BusInfo::kDefaultActive, 0x3F);
  BusInfo info{};
  ASSERT_TRUE(bus.getInfo(info));
  EXPECT_EQ(std::u16string(info.name).size(), 127u);
  EXPECT_EQ(info.channelCount, 6);
  EXPECT_EQ(info.busType, kAux);
  EXPECT_TRUE(bus.isActive());
  EXPECT_EQ(getChannelCount(0), 0);
}

TEST(Vst3Kit, MemoryStreamReadsInChunksAndSeeks) {
  MemoryStream stream;
  char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  int32 written = 0;
  ASSERT_EQ(stream.write(bytes, 10, &written), kResultOk);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(stream.seek(0, IBStream::kIBSeekSet, nullptr), kResultOk);
  stream.SetChunkLimit(4);
  char buffer[16];
  int32 read = 0, total = 0;
  do {
    stream.read(buffer, 16, &read);
    total += read;
  } while (read > 0);
  EXPECT_EQ(total, 10);
  EXPECT_EQ(stream.ReadCalls(), 4);
  EXPECT_EQ(stream.seek(-1, IBStream::kIBSeekSet, nullptr), kInvalidArgument);
}

TEST(Vst3Kit, ParameterChangesAndEventListsKeepWithinTheirRoom) {
  ParameterChanges changes(2, 2);
  EXPECT_TRUE(changes.AddPoint(5, 0, 0.1));
  EXPECT_TRUE(changes.AddPoint(5, 10, 0.2));
  EXPECT_FALSE(changes.AddPoint(5, 20, 0.3));
  EXPECT_TRUE(changes.AddPoint(6, 0, 1.0));
  EXPECT_FALSE(changes.AddPoint(7, 0, 1.0));
  ASSERT_EQ(changes.getParameterCount(), 2);
  IParamValueQueue* queue = changes.getParameterData(0);
  int32 offset = 0;
  ParamValue value = 0;
  ASSERT_EQ(queue->getPoint(1, offset, value), kResultOk);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(queue->getPoint(2, offset, value), kResultFalse);
  EXPECT_EQ(changes.getParameterData(2), nullptr);

  EventList list(1);
  list.AddNoteOn(3, 1, 60, 0.5f);
  Event e{};
  EXPECT_EQ(list.addEvent(e), kResultFalse);
  ASSERT_EQ(list.getEvent(0, e), kResultOk);
  EXPECT_EQ(e.type, Event::kNoteOnEvent);
  EXPECT_EQ(e.noteOn.pitch, 60);
  EXPECT_EQ(list.getEvent(1, e), kResultFalse);
}

struct Target : FObject, IContextMenuTarget {
  tresult queryInterface(const TUID iid, void** object) override { return FObject::queryInterface(iid, object); }
  uint32 addRef() override { return FObject::addRef(); }
  uint32 release() override { return FObject::release(); }
  tresult executeMenuItem(int32 tag) override {
    Chosen = tag;
    return kResultOk;
  }
  int32 Chosen = -1;
};

TEST(Vst3Kit, HandlerRecordsCallsAndItsMenusHoldTheirTargets) {
  RecordingHandler handler;
  handler.beginEdit(3);
  handler.performEdit(3, 0.25);
  handler.endEdit(3);
  handler.restartComponent(kLatencyChanged);
  const auto calls = handler.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].Type, RecordingHandler::Call::Perform);
  EXPECT_DOUBLE_EQ(calls[1].Value, 0.25);
  EXPECT_EQ(calls[3].Flags, kLatencyChanged);

  IComponentHandler3* menus = nullptr;
  ASSERT_EQ(handler.queryInterface(IComponentHandler3::iid.Bytes, reinterpret_cast<void**>(&menus)), kResultOk);
  ParamID id = 1;
  IContextMenu* menu = menus->createContextMenu(nullptr, &id);
  Target* target = new Target;
  IContextMenuItem item{};
  item.tag = 4;
  menu->addItem(item, target);
  target->release();  // the menu keeps its own reference
  EXPECT_EQ(handler.LastMenu()->Choose(0), kResultOk);
  EXPECT_EQ(target->Chosen, 4);
  menu->release();
  menus->release();

  handler.OfferMenus = false;
  void* none = nullptr;
  EXPECT_EQ(handler.queryInterface(IComponentHandler3::iid.Bytes, &none), kNoInterface);
}

TEST(Vst3Kit, AttributesAndApplicationNameReachThePlugIn) {
  AttributeList list;
  list.SetInt(ChannelContext::kChannelColorKey, 0xFF102030);
  list.SetString(ChannelContext::kChannelNameKey, u"Drums");
  int64 color = 0;
  EXPECT_EQ(list.getInt(ChannelContext::kChannelColorKey, color), kResultOk);
  EXPECT_EQ(color, 0xFF102030);
  EXPECT_EQ(list.getInt(ChannelContext::kChannelPluginLocationKey, color), kResultFalse);
  TChar name[4];
  ASSERT_EQ(list.getString(ChannelContext::kChannelNameKey, name, sizeof(name)), kResultOk);
  EXPECT_EQ(std::u16string(name), u"Dru");
  double level = 0;
  EXPECT_EQ(list.getFloat("level", level), kResultFalse);
  list.setFloat("level", 0.5);
  list.setFloat("level", 0.25);
  EXPECT_EQ(list.getFloat("level", level), kResultOk);
  EXPECT_EQ(level, 0.25);
  const char blob[3] = {1, 2, 3};
  list.setBinary("blob", blob, 3);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(list.getBinary("blob", data, size), kResultOk);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, blob, 3), 0);
  EXPECT_EQ(list.setInt(nullptr, 1), kInvalidArgument);

  HostApplication application("Offline");
  String128 text;
  ASSERT_EQ(application.getName(text), kResultOk);
  EXPECT_EQ(Narrow(text), "Offline");
}

struct Ticker : FObject, Linux::ITimerHandler, Linux::IEventHandler {
  tresult queryInterface(const TUID iid, void** object) override { return FObject::queryInterface(iid, object); }
  uint32 addRef() override { return FObject::addRef(); }
  uint32 release() override { return FObject::release(); }
  void onTimer() override {
    ++Ticks;
    if (Ticks == 2 && Loop) Loop->unregisterTimer(this);
  }
  void onFDIsSet(FileDescriptor fd) override { Seen = fd; }
  Linux::IRunLoop* Loop = nullptr;
  int Ticks = 0;
  FileDescriptor Seen = -1;
};

TEST(Vst3Kit, TheFramesRunLoopRunsTimersAndDescriptorsAndHoldsTheirHandlers) {
  RunLoop loop;
  PlugFrame frame;
  Linux::IRunLoop* asked = nullptr;
  EXPECT_EQ(frame.queryInterface(Linux::IRunLoop::iid.Bytes, reinterpret_cast<void**>(&asked)), kNoInterface);
  frame.Loop = &loop;
  ASSERT_EQ(frame.queryInterface(Linux::IRunLoop::iid.Bytes, reinterpret_cast<void**>(&asked)), kResultOk);
  Ticker* ticker = new Ticker;
  ticker->Loop = asked;
  EXPECT_EQ(asked->registerTimer(ticker, 0), kInvalidArgument);
  EXPECT_EQ(asked->registerTimer(ticker, 16), kResultOk);
  EXPECT_EQ(asked->registerEventHandler(ticker, 7), kResultOk);
  EXPECT_EQ(asked->registerEventHandler(ticker, -1), kInvalidArgument);
  EXPECT_EQ(loop.Descriptors(), std::vector<FileDescriptor>{7});
  EXPECT_EQ(ticker->getReferenceCount(), 3u);
  loop.FireDescriptor(8);
  EXPECT_EQ(ticker->Seen, -1);
  loop.FireDescriptor(7);
  EXPECT_EQ(ticker->Seen, 7);
  // The second tick unregisters its own timer: no third.
  loop.FireTimers();
  loop.FireTimers();
  loop.FireTimers();
  EXPECT_EQ(ticker->Ticks, 2);
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_EQ(asked->unregisterTimer(ticker), kResultFalse);
  EXPECT_EQ(asked->unregisterEventHandler(ticker), kResultOk);
  EXPECT_EQ(ticker->getReferenceCount(), 1u);
  ticker->release();
  asked->release();
}

}  // namespace
}  // namespace vst3kitTests
