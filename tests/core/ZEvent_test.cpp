/*
 * Tests how events call their handlers, either at once or queued on a processor that runs them
 * when ExecuteEvents is called. Probes append to one shared log string, so a single comparison
 * checks which handlers ran, in what order and with what data. Further tests change handlers,
 * targets, events and processors while executions are pending or running, and check that each side
 * forgets the other. The last ones do the same across threads, where the global event lock has to
 * be initialised first.
 */
#include "core/ZEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ZGlobals.h"
#include "core/ZNoWaitScope.h"
#include "support/ZStringTest.h"
#include "support/ZThreadTest.h"
#include "support/ZThreadWatch.h"

namespace {

using Event = ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals>;

// A target that logs "<id><data>" for every call and may act afterwards.
struct Probe : ZEventTarget {
  // The log is held by reference: several probes write into one string, which is what makes the
  // order between them visible. The string must outlive the probes.
  Probe(char id, std::string& log) : Id(id), Log(log) {}
  void OnNotify(ZOnNotifyParams& params) {
    Log += Id;
    Log += std::to_string(params.Data);
    // A copy: the action may destroy this probe.
    if (auto action = Action) action(params);
  }
  // Logs the capital letter without the data, so 'b' gives "B" and the two handlers of one probe
  // can be told apart in the log.
  void OnOther(ZOnNotifyParams&) { Log += char(Id - 'a' + 'A'); }

  char Id;
  std::string& Log;
  std::function<void(ZOnNotifyParams&)> Action;
};

// Records what reaches the fatal-exception sink.
class ZEventTest : public testing::Test {
protected:
  // Static because the hook set in SetUp captures nothing and has no fixture to reach. The list
  // therefore outlives each test and must be cleared before the next.
  static std::vector<std::u16string>& Reports() {
    static std::vector<std::u16string> reports;
    return reports;
  }
  void SetUp() override {
    Reports().clear();
    ZSetFatalExceptionHookForTesting([](const ZStringT<60>& text) { Reports().push_back(U16(text)); });
  }
  void TearDown() override { ZSetFatalExceptionHookForTesting(nullptr); }

  std::string log;
};

TEST(ZOnNotifyParams, CarriesTheControlAndComparesWithoutTheProcessor) {
  // Only the pointer is carried: any address stands for the control.
  alignas(16) static char storage[16];
  // The pointer is compared and never followed, so no real control is needed.
  ZControl* control = reinterpret_cast<ZControl*>(storage);
  ZEventProcessor a, b;
  ZOnNotifyParams p(control, 7);
  EXPECT_EQ(p.GetControl(), control);
  ZOnNotifyParams q = p;
  p.Processor = &a;
  q.Processor = &b;
  // The two carry different processors and still count as equal; a difference in the data is
  // enough to make them unequal.
  EXPECT_TRUE(p == q);
  q.Data = 8;
  EXPECT_FALSE(p == q);
}

TEST_F(ZEventTest, ImmediateExecutionRunsHandlersInOrder) {
  Event event;
  Probe a('a', log), b('b', log);
  // With no handler to run, the result is false.
  EXPECT_FALSE(event.ExecuteImmediately(ZOnNotifyParams(nullptr, 1)));

  event.Add(&a, &Probe::OnNotify);
  event.Add(&b, &Probe::OnNotify);
  event.Add(&a, &Probe::OnNotify);  // twice: runs twice
  // The same target and method are already present, so nothing is added. OnOther on the same
  // target is a different handler and is added, which makes four.
  event.AddAvoidDuplicates(&b, &Probe::OnNotify);
  event.AddAvoidDuplicates(&b, &Probe::OnOther);
  EXPECT_EQ(event.GetHandlerCount(), 4);
  EXPECT_TRUE(event.ExecuteImmediately(ZOnNotifyParams(nullptr, 5)));
  EXPECT_EQ(log, "a5b5a5B");
  // Each target lists the event once.
  EXPECT_EQ(a.GetRegisteredEventCount(), 1);
  EXPECT_EQ(b.GetRegisteredEventCount(), 1);
}

// Both probes log before they throw, so the log shows that the second was reached after the first
// had failed. Two throws in one execution give one report: two after the two immediate runs, one
// more after the queued run.
TEST_F(ZEventTest, HandlerExceptionsDoNotStopTheOthers) {
  Event event;
  Probe a('a', log), b('b', log), c('c', log);
  a.Action = [](ZOnNotifyParams&) { throw ZException("", "Failed.", 0); };
  b.Action = [](ZOnNotifyParams&) { throw std::runtime_error("boom"); };
  event.Add(&a, &Probe::OnNotify);
  event.Add(&b, &Probe::OnNotify);
  EXPECT_FALSE(event.ExecuteImmediately(ZOnNotifyParams(nullptr, 1)));  // none returned normally
  event.Add(&c, &Probe::OnNotify);
  EXPECT_TRUE(event.ExecuteImmediately(ZOnNotifyParams(nullptr, 2)));
  EXPECT_EQ(log, "a1b1a2b2c2");
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0], u"SYSTEM EXCEPTION! ZEvent::ExecuteImmediately");

  Reports().clear();
  ZEventProcessor processor;
  // True here means that the execution was queued; the throwing handlers have not run yet.
  EXPECT_TRUE(event.Execute(processor, ZOnNotifyParams(nullptr, 3)));
  processor.ExecuteEvents();
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], u"SYSTEM EXCEPTION! ZEvent::ExecutePendingEvent");
  EXPECT_EQ(log, "a1b1a2b2c2a3b3c3");
}

// The queue belongs to the processor and keeps one order for all events on it, while each event
// counts its own share: four entries in the queue, three of them pending for the first event.
TEST_F(ZEventTest, QueuedExecutionsRunInQueueingOrderAcrossEvents) {
  Event first, second;
  Probe a('a', log), b('b', log);
  ZEventProcessor processor;
  // An event without handlers is not queued at all, so the queue stays empty.
  EXPECT_FALSE(first.Execute(processor, ZOnNotifyParams(nullptr, 0)));
  EXPECT_EQ(processor.GetQueueCount(), 0);

  ZEventProcessor* delivered = nullptr;
  a.Action = [&](ZOnNotifyParams& p) { delivered = p.Processor; };
  first.Add(&a, &Probe::OnNotify);
  second.Add(&b, &Probe::OnNotify);
  EXPECT_TRUE(first.Execute(processor, ZOnNotifyParams(nullptr, 1)));
  EXPECT_TRUE(second.Execute(processor, ZOnNotifyParams(nullptr, 2)));
  EXPECT_TRUE(first.Execute(processor, ZOnNotifyParams(nullptr, 3)));
  EXPECT_TRUE(first.Execute(processor, ZOnNotifyParams(nullptr, 4)));
  EXPECT_EQ(processor.GetQueueCount(), 4);
  EXPECT_EQ(first.GetPendingCount(), 3);
  EXPECT_EQ(first.GetProcessor(), &processor);
  EXPECT_EQ(log, "");

  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1b2a3a4");
  // The processor writes itself into the parameters, so a handler can tell where it was run from.
  EXPECT_EQ(delivered, &processor);
  EXPECT_EQ(processor.GetQueueCount(), 0);
  EXPECT_EQ(first.GetPendingCount(), 0);
}

TEST_F(ZEventTest, EventsQueuedWhileRunningWaitForTheNextCall) {
  Event event;
  Probe a('a', log);
  ZEventProcessor processor;
  a.Action = [&](ZOnNotifyParams& p) {
    // Queues the successor from inside the handler and stops at 3. If one call also ran what was
    // added during it, the first would log "a1a2a3"; instead each call logs one step and the
    // fourth finds nothing.
    if (p.Data < 3) event.Execute(processor, ZOnNotifyParams(nullptr, p.Data + 1));
  };
  event.Add(&a, &Probe::OnNotify);
  event.Execute(processor, ZOnNotifyParams(nullptr, 1));
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1");
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2");
  processor.ExecuteEvents();
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2a3");
}

// ExecuteOnce drops an execution whose parameters equal a pending one; ExecuteOnceNoCheck drops it
// as soon as anything is pending. So of 1, 1, 2 and 3 only 1 and 2 stay queued. A merged call
// still returns true, since its execution is covered by the pending one.
TEST_F(ZEventTest, ExecuteOnceMergesPendingExecutions) {
  Event event;
  Probe a('a', log);
  ZEventProcessor processor;
  EXPECT_FALSE(event.ExecuteOnce(processor, ZOnNotifyParams(nullptr, 1)));
  EXPECT_FALSE(event.ExecuteOnceNoCheck(processor, ZOnNotifyParams(nullptr, 1)));

  event.Add(&a, &Probe::OnNotify);
  EXPECT_TRUE(event.ExecuteOnce(processor, ZOnNotifyParams(nullptr, 1)));
  EXPECT_TRUE(event.ExecuteOnce(processor, ZOnNotifyParams(nullptr, 1)));  // equal: merged
  EXPECT_TRUE(event.ExecuteOnce(processor, ZOnNotifyParams(nullptr, 2)));  // different: queued
  EXPECT_TRUE(event.ExecuteOnceNoCheck(processor, ZOnNotifyParams(nullptr, 3)));  // something pending
  EXPECT_EQ(processor.GetQueueCount(), 2);
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2");

  // The drain left nothing pending, so 4 is queued this time, and the equal one after it is
  // merged.
  EXPECT_TRUE(event.ExecuteOnceNoCheck(processor, ZOnNotifyParams(nullptr, 4)));
  EXPECT_TRUE(event.ExecuteOnce(processor, ZOnNotifyParams(nullptr, 4)));
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2a4");
}

// Hundreds of distinct events queued from a thread that must not wait or
// allocate (the audio thread reporting changes) fit the room the last
// drain left: the queue grows only on threads that may allocate.
TEST_F(ZEventTest, ANoWaitThreadQueuesIntoRoomTheDrainLeft) {
  std::vector<std::unique_ptr<Event>> events;
  Probe a('a', log);
  ZEventProcessor processor;
  for (int i = 0; i < 600; ++i) {
    events.push_back(std::make_unique<Event>());
    events.back()->Add(&a, &Probe::OnNotify);
  }
  // Nothing is queued yet, so no handler runs. The call is there for the room it leaves, made on
  // this thread before the other one starts.
  processor.ExecuteEvents();
  // Starts at a value that the check below rejects, so a thread that never measured cannot pass as
  // one without allocations.
  long long allocations = -1;
  std::thread audio([&] {
    ZNoWaitScope noWait;
    // Marks this thread as one that must not wait. The counts are read on the same thread, before
    // and after, so only the queueing between them is measured.
    const ZThreadWatchCount before = ZThreadWatchRead();
    for (auto& event : events) event->ExecuteOnceNoCheck(processor, ZOnNotifyParams(nullptr, 1));
    allocations = (ZThreadWatchRead() - before).Allocations();
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(processor.GetQueueCount(), 600);
  processor.ExecuteEvents();
  // Each of the 600 events logs the two characters "a1".
  EXPECT_EQ(log.size(), 1200u);
}

// Executions 1 and 3 lie on both sides of the other event's entry, so the removal has to pick out
// its own entries and leave 2 in place.
TEST_F(ZEventTest, RemovePendingEventsEmptiesTheQueue) {
  Event event, other;
  Probe a('a', log), b('b', log);
  ZEventProcessor processor;
  event.Add(&a, &Probe::OnNotify);
  other.Add(&b, &Probe::OnNotify);
  event.Execute(processor, ZOnNotifyParams(nullptr, 1));
  other.Execute(processor, ZOnNotifyParams(nullptr, 2));
  event.Execute(processor, ZOnNotifyParams(nullptr, 3));
  event.RemovePendingEvents();
  EXPECT_EQ(processor.GetQueueCount(), 1);
  EXPECT_EQ(event.GetPendingCount(), 0);
  processor.ExecuteEvents();
  EXPECT_EQ(log, "b2");
}

TEST_F(ZEventTest, DirectPendingExecutionDropsItsQueueEntry) {
  Event event;
  Probe a('a', log);
  ZEventProcessor processor;
  event.Add(&a, &Probe::OnNotify);
  event.Execute(processor, ZOnNotifyParams(nullptr, 1));
  event.Execute(processor, ZOnNotifyParams(nullptr, 2));
  // Runs the oldest pending execution without the processor. Its queue entry must go with it, or
  // the processor would later find two entries for the one execution left.
  event.ExecutePendingEvent();
  EXPECT_EQ(log, "a1");
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2");
  event.ExecutePendingEvent();  // nothing pending: nothing happens
  EXPECT_EQ(log, "a1a2");
}

// The target has two handlers in the first event, around one of another target, and one in the
// second. It counts two registered events, not three, and its destruction has to take out all
// three handlers.
TEST_F(ZEventTest, DestroyingATargetRemovesOnlyItsHandlers) {
  Event first, second;
  auto a = std::make_unique<Probe>('a', log);
  Probe b('b', log);
  first.Add(a.get(), &Probe::OnNotify);
  first.Add(&b, &Probe::OnNotify);
  first.Add(a.get(), &Probe::OnOther);
  second.Add(&b, &Probe::OnNotify);
  second.Add(a.get(), &Probe::OnNotify);
  EXPECT_EQ(a->GetRegisteredEventCount(), 2);
  a.reset();
  EXPECT_EQ(first.GetHandlerCount(), 1);
  EXPECT_EQ(second.GetHandlerCount(), 1);
  first.ExecuteImmediately(ZOnNotifyParams(nullptr, 1));
  second.ExecuteImmediately(ZOnNotifyParams(nullptr, 2));
  EXPECT_EQ(log, "b1b2");
  EXPECT_EQ(b.GetRegisteredEventCount(), 2);

  // Clear detaches a target that lives on.
  b.Clear();
  EXPECT_EQ(b.GetRegisteredEventCount(), 0);
  EXPECT_EQ(first.GetHandlerCount(), 0);
  // False shows that the second event lost its last handler too.
  EXPECT_FALSE(second.ExecuteImmediately(ZOnNotifyParams(nullptr, 3)));
}

TEST_F(ZEventTest, DestroyingAnEventDetachesItFromTargetsAndQueues) {
  Probe a('a', log);
  ZEventProcessor processor;
  Event survivor;
  // Uses the other handler, so the survivor's run logs "A" and could not be mistaken for one of
  // the destroyed event.
  survivor.Add(&a, &Probe::OnOther);
  {
    Event event;
    event.Add(&a, &Probe::OnNotify);
    event.Execute(processor, ZOnNotifyParams(nullptr, 1));
    survivor.Execute(processor, ZOnNotifyParams(nullptr, 2));
    event.Execute(processor, ZOnNotifyParams(nullptr, 3));
    EXPECT_EQ(a.GetRegisteredEventCount(), 2);
  }
  EXPECT_EQ(a.GetRegisteredEventCount(), 1);
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, "A");
}

// The event's executions alternate between two processors. Draining the second runs 2 and leaves 1
// and 3 on the first; 4 is then queued so that both hold entries when the event dies.
TEST_F(ZEventTest, AnEventQueuedOnTwoProcessorsLeavesBothWhenDestroyed) {
  Probe a('a', log);
  ZEventProcessor first, second;
  auto event = std::make_unique<Event>();
  event->Add(&a, &Probe::OnNotify);
  event->Execute(first, ZOnNotifyParams(nullptr, 1));
  event->Execute(second, ZOnNotifyParams(nullptr, 2));
  event->Execute(first, ZOnNotifyParams(nullptr, 3));
  EXPECT_EQ(event->GetProcessor(), &first);

  // Each processor runs the executions queued on it.
  second.ExecuteEvents();
  EXPECT_EQ(log, "a2");
  event->Execute(second, ZOnNotifyParams(nullptr, 4));

  event.reset();
  EXPECT_EQ(first.GetQueueCount(), 0);
  EXPECT_EQ(second.GetQueueCount(), 0);
  first.ExecuteEvents();
  second.ExecuteEvents();
  EXPECT_EQ(log, "a2");

  // RemovePendingEvents reaches both as well.
  Event again;
  again.Add(&a, &Probe::OnNotify);
  again.Execute(first, ZOnNotifyParams(nullptr, 5));
  again.Execute(second, ZOnNotifyParams(nullptr, 6));
  again.RemovePendingEvents();
  EXPECT_EQ(first.GetQueueCount(), 0);
  EXPECT_EQ(second.GetQueueCount(), 0);
}

// The reverse of the case above: executions 1 and 3 vanish with the inner processor, and 2 stays
// pending on the other and still runs.
TEST_F(ZEventTest, ADestroyedProcessorIsForgottenByItsEvents) {
  Probe a('a', log);
  Event event;
  event.Add(&a, &Probe::OnNotify);
  ZEventProcessor kept;
  {
    ZEventProcessor gone;
    event.Execute(gone, ZOnNotifyParams(nullptr, 1));
    event.Execute(kept, ZOnNotifyParams(nullptr, 2));
    event.Execute(gone, ZOnNotifyParams(nullptr, 3));
  }
  EXPECT_EQ(event.GetPendingCount(), 1);
  kept.ExecuteEvents();
  EXPECT_EQ(log, "a2");
  // Left pending on purpose: the kept processor is declared after the event and so dies before it,
  // with this execution still queued.
  event.Execute(kept, ZOnNotifyParams(nullptr, 4));
  // Destroying the event now must not reach the processor that is gone.
}

// Changes made by a handler while its event executes, once with immediate
// execution and once through a processor.
struct RemovalCase {
  const char* name;
  int actor;  // index of the probe that acts (a = 0)
  enum Kind { DeleteSelf, DeleteTarget, DestroyTarget, AddHandler, DestroyEvent } kind;
  // 3 is the probe that is not added at first. DestroyEvent does not use the value.
  int subject;           // the probe acted upon
  const char* first;     // log of the first execution
  // Empty for the case that destroys the event, where no second execution takes place.
  const char* second;    // log of a second one (the event still alive)
};

class ZEventRemovalTest : public ZEventTest, public testing::WithParamInterface<std::tuple<RemovalCase, bool>> {};

TEST_P(ZEventRemovalTest, HandlersChangedDuringExecution) {
  const RemovalCase& c = std::get<0>(GetParam());
  const bool queued = std::get<1>(GetParam());
  auto event = std::make_unique<Event>();
  // Four probes but three handlers: d is spare until a case adds it.
  std::unique_ptr<Probe> probes[4];
  for (int i = 0; i < 4; ++i) probes[i] = std::make_unique<Probe>(char('a' + i), log);
  for (int i = 0; i < 3; ++i) event->Add(probes[i].get(), &Probe::OnNotify);
  // The action works once. In the second execution the actor only logs, so that log shows the
  // lasting effect of the change; without it AddHandler would add d again.
  bool done = false;
  probes[c.actor]->Action = [&](ZOnNotifyParams&) {
    if (done) return;
    done = true;
    switch (c.kind) {
      case RemovalCase::DeleteSelf:
      case RemovalCase::DeleteTarget:
        event->Delete(probes[c.subject].get());
        break;
      case RemovalCase::DestroyTarget:
        probes[c.subject].reset();
        break;
      case RemovalCase::AddHandler:
        event->Add(probes[c.subject].get(), &Probe::OnNotify);
        break;
      case RemovalCase::DestroyEvent:
        event.reset();
        break;
    }
  };
  ZEventProcessor processor;
  auto run = [&](int data) {
    if (queued) {
      event->Execute(processor, ZOnNotifyParams(nullptr, data));
      processor.ExecuteEvents();
    } else {
      event->ExecuteImmediately(ZOnNotifyParams(nullptr, data));
    }
  };
  run(1);
  EXPECT_EQ(log, c.first);
  // The event destroyed itself from within its handler. Its queue entry must be gone as well, and
  // a second run would have no event to call.
  if (!event) {
    EXPECT_EQ(processor.GetQueueCount(), 0);
    return;
  }
  log.clear();
  run(2);
  EXPECT_EQ(log, c.second);
}

// A handler removed before its turn is skipped at once: a removes b and the log is "a1c1". One
// that has already run, or is running, is missed only the next time. An added handler waits for
// the next execution, so d first appears as "d2". When b destroys the event, c no longer runs.
const RemovalCase RemovalCases[] = {
    {"RemovesItself", 0, RemovalCase::DeleteSelf, 0, "a1b1c1", "b2c2"},
    {"RemovesALaterHandler", 0, RemovalCase::DeleteTarget, 1, "a1c1", "a2c2"},
    {"RemovesAnEarlierHandler", 1, RemovalCase::DeleteTarget, 0, "a1b1c1", "b2c2"},
    {"LastRemovesTheFirst", 2, RemovalCase::DeleteTarget, 0, "a1b1c1", "b2c2"},
    {"DestroysALaterTarget", 0, RemovalCase::DestroyTarget, 2, "a1b1", "a2b2"},
    {"DestroysItsOwnTarget", 1, RemovalCase::DestroyTarget, 1, "a1b1c1", "a2c2"},
    {"AddsAHandlerForNextTime", 0, RemovalCase::AddHandler, 3, "a1b1c1", "a2b2c2d2"},
    {"DestroysTheEvent", 1, RemovalCase::DestroyEvent, 0, "a1b1", ""},
};

// Every case runs both ways, so eight cases make sixteen tests. The suffix keeps their names
// distinct, as in "RemovesItselfImmediate" and "RemovesItselfQueued".
INSTANTIATE_TEST_SUITE_P(Cases, ZEventRemovalTest, testing::Combine(testing::ValuesIn(RemovalCases), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Queued" : "Immediate");
                         });

// Delete takes out all handlers of the target, both the one that has run and the one still to
// come. Had the later one stayed, the log would end in "A".
TEST_F(ZEventTest, ARemovedDuplicateHandlerDoesNotRunLater) {
  Event event;
  Probe a('a', log), b('b', log);
  event.Add(&a, &Probe::OnNotify);
  event.Add(&b, &Probe::OnNotify);
  event.Add(&a, &Probe::OnOther);
  b.Action = [&](ZOnNotifyParams&) { event.Delete(&a); };
  event.ExecuteImmediately(ZOnNotifyParams(nullptr, 1));
  EXPECT_EQ(log, "a1b1");
}

TEST_F(ZEventTest, ChainedEventsFollowTheirSource) {
  Event source, chained;
  Probe a('a', log);
  chained.Add(&a, &Probe::OnNotify);
  // An event is itself a target, so it can be added to another one as a handler. It then counts
  // the source among its registered events.
  source.Add(&chained, &Event::OnEvent);
  EXPECT_EQ(chained.GetRegisteredEventCount(), 1);

  source.ExecuteImmediately(ZOnNotifyParams(nullptr, 1));
  EXPECT_EQ(log, "a1");

  // Queued: the chained event is queued on the same processor when the
  // source runs, and runs on the next call.
  ZEventProcessor processor;
  source.Execute(processor, ZOnNotifyParams(nullptr, 2));
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1");
  EXPECT_EQ(chained.GetPendingCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, "a1a2");
}

// Handler data handed to each handler through the parameters; an owned
// object counts its life.
struct DataParams : ZEventParams {
  ZHandlerData Seen;
  // Any two compare equal, as the tests here queue no two executions that would have to be told
  // apart.
  bool operator==(const DataParams&) const { return true; }
};
// The per-handler part of an event. Prepare puts the handler's own data into the parameters before
// its call, so handlers of one execution see different values. Release gives up what the data owns
// when the handler is removed.
struct WithData {
  ZHandlerData Data;
  bool Accepts(const DataParams&) const { return true; }
  void Prepare(DataParams& p) const { p.Seen = Data; }
  void Release() { Data.Release(); }
};
struct Owned {
  static inline int Alive = 0;
  Owned() { ++Alive; }
  ~Owned() { --Alive; }
};
struct DataProbe : ZEventTarget {
  std::vector<intptr_t> Values;
  void On(DataParams& p) { Values.push_back(p.Seen.Value); }
};

TEST_F(ZEventTest, HandlersSeeTheirOwnDataAndTheirEventFreesWhatTheyOwn) {
  // The count is static, so it is reset in case the test runs more than once in a process.
  Owned::Alive = 0;
  DataProbe a, b;
  auto* owned = new Owned;
  {
    ZEvent<DataParams, WithData> event;
    event.Add(&a, &DataProbe::On, WithData{ZHandlerData::Plain(1, 5)});
    event.Add(&a, &DataProbe::On, WithData{ZHandlerData::Own(owned)});
    event.Add(&b, &DataProbe::On, WithData{ZHandlerData::Own(new Owned)});
    event.ExecuteImmediately(DataParams());
    ZEventProcessor processor;
    event.Execute(processor, DataParams());
    processor.ExecuteEvents();
    // An owned object reaches the handler as its address in an integer. The values 5 and the
    // address appear twice, once from the immediate run and once from the queued one.
    const intptr_t word = reinterpret_cast<intptr_t>(owned);
    EXPECT_EQ(a.Values, (std::vector<intptr_t>{5, word, 5, word}));
    EXPECT_EQ(b.Values.size(), 2u);
    // Removing a's handlers frees a's object only; the event frees b's.
    event.Delete(&a);
    EXPECT_EQ(Owned::Alive, 1);
  }
  EXPECT_EQ(Owned::Alive, 0);
}

TEST(ZEventSynchronizer, LocksOnlyWhileTheGlobalsAreInitialised) {
  // The lock is recursive, so trying it on the thread that holds it would succeed and prove
  // nothing. A second thread has to try, and it gives the lock back at once when it gets it.
  auto otherThreadGetsTheLock = [] {
    bool got = false;
    std::thread t([&] {
      got = ZGlobalsInstance.EventLock.Enter(false, 1, false);
      if (got) ZGlobalsInstance.EventLock.Exit(1);
    });
    t.join();
    return got;
  };
  {
    // The globals are not initialised yet, so this object takes no lock and the other thread gets
    // it.
    ZEventSynchronizer sync;
    EXPECT_TRUE(otherThreadGetsTheLock());
  }
  ZTestGlobalsScope globals;
  {
    ZEventSynchronizer sync;
    // The lock is now held twice. Both destructors must release it, or the last check after the
    // block would fail.
    ZEventSynchronizer again;  // recursive
    EXPECT_FALSE(otherThreadGetsTheLock());
  }
  EXPECT_TRUE(otherThreadGetsTheLock());
}

// Counts its calls from any thread.
struct Counter : ZEventTarget {
  std::atomic<int> calls{0};
  void OnNotify(ZOnNotifyParams&) { ++calls; }
};

// A queued event destroyed on another thread while the processor runs it:
// the destructor waits until the running handler has returned.
TEST(ZEventThreads, DestructionWaitsForARunningHandler) {
  ZTestGlobalsScope globals;
  // The first gate tells the test that the handler is running; the second holds it there until the
  // test lets it go.
  struct Blocker : ZEventTarget {
    ZTestGate entered, release;
    std::atomic<int> calls{0};
    void OnNotify(ZOnNotifyParams&) {
      ++calls;
      entered.Open();
      EXPECT_TRUE(release.Wait());
    }
  } blocker;
  auto* event = new Event;
  event->Add(&blocker, &Blocker::OnNotify);
  ZEventProcessor processor;
  event->Execute(processor, ZOnNotifyParams(nullptr, 1));
  std::thread runner([&] { processor.ExecuteEvents(); });
  // The destroyer must not start earlier: the event could then be deleted before its handler ran,
  // and there would be nothing to wait for.
  ASSERT_TRUE(blocker.entered.Wait());
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    delete event;
    destroyed = true;
  });
  // The destructor cannot finish while the handler runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(destroyed);
  // Opened before the joins: the runner ends only after the handler returns, and the destroyer
  // only after that.
  blocker.release.Open();
  runner.join();
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(blocker.calls, 1);
}

// Events queued and destroyed on one thread while another drains the
// processor: every event is either run or dropped, never touched after its
// destruction (the sanitizers watch).
TEST(ZEventThreads, QueuedEventsDestroyedWhileTheProcessorRuns) {
  ZTestGlobalsScope globals;
  Counter counter;
  ZEventProcessor processor;
  std::atomic<bool> stop{false};
  std::thread drainer([&] {
    while (!stop) processor.ExecuteEvents();
    processor.ExecuteEvents();
  });
  for (int i = 0; i < 2000; ++i) {
    // Lives for one turn of the loop, so it is destroyed with none, one or both of its executions
    // still queued, or with one of them running.
    Event event;
    event.Add(&counter, &Counter::OnNotify);
    event.Execute(processor, ZOnNotifyParams(nullptr, i));
    event.Execute(processor, ZOnNotifyParams(nullptr, i));
    if (i % 2) std::this_thread::yield();
  }
  stop = true;
  drainer.join();
  EXPECT_EQ(processor.GetQueueCount(), 0);
  // Only an upper bound, 2000 events with two executions each: how many are dropped depends on the
  // timing.
  EXPECT_LE(counter.calls, 4000);
}

// Several threads queue on one processor while another drains it; every
// execution runs exactly once.
TEST(ZEventThreads, ConcurrentQueueingRunsEveryExecutionOnce) {
  ZTestGlobalsScope globals;
  Counter counter;
  Event events[3];
  for (auto& e : events) e.Add(&counter, &Counter::OnNotify);
  ZEventProcessor processor;
  // Each producer counts itself out after its last Execute. Once the drainer reads 0, everything
  // has been queued, and its one further call takes what the loop missed.
  std::atomic<int> producing{3};
  std::thread drainer([&] {
    while (producing > 0) processor.ExecuteEvents();
    processor.ExecuteEvents();
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < 3; ++t) {
    producers.emplace_back([&, t] {
      // Each producer has an event of its own; the processor and the counter are what they share.
      // Three times 500 executions must give exactly 1500 calls, so a lost one and a repeated one
      // both show.
      for (int i = 0; i < 500; ++i) events[t].Execute(processor, ZOnNotifyParams(nullptr, i));
      --producing;
    });
  }
  for (auto& p : producers) p.join();
  drainer.join();
  EXPECT_EQ(counter.calls, 1500);
}

}  // namespace
