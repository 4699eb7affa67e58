#pragma once
// Records the six change events of parameters in the order they run, with
// the sender and the thread, so tests can compare whole sequences. Attach
// before the actions under test; the log detaches itself when destroyed.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/ZParameter.h"

class ZParameterEventLog : public ZEventTarget {
public:
  struct Entry {
    std::string Event;
    ZParameter* Sender = nullptr;
    std::thread::id Thread;
    ZSystemEventParams* SystemEvent = nullptr;
  };

  ~ZParameterEventLog() override { Clear(); }

  // Adds a handler for each of the parameter's six events.
  void Attach(ZParameter& p) {
    p.OnChangeGUI.Add(this, &ZParameterEventLog::OnGUI);
    p.OnChangeProcessing.Add(this, &ZParameterEventLog::OnProcessing);
    p.OnChangeEdited.Add(this, &ZParameterEventLog::OnEdited);
    p.OnStartAutomation.Add(this, &ZParameterEventLog::OnStart);
    p.OnSendAutomation.Add(this, &ZParameterEventLog::OnSend);
    p.OnTouch.Add(this, &ZParameterEventLog::OnTouchEvent);
  }

  // The event names in order: "GUI", "Processing", "Edited", "Start",
  // "Send", "Touch".
  std::vector<std::string> Names() const {
    std::lock_guard<std::mutex> guard(mMutex);
    std::vector<std::string> names;
    for (const Entry& e : mEntries) names.push_back(e.Event);
    return names;
  }
  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mEntries;
  }
  int Count(const std::string& event) const {
    std::lock_guard<std::mutex> guard(mMutex);
    int n = 0;
    for (const Entry& e : mEntries) n += e.Event == event;
    return n;
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(mMutex);
    mEntries.clear();
  }

private:
  void Record(const char* event, ZControl* sender, ZSystemEventParams* systemEvent = nullptr) {
    std::lock_guard<std::mutex> guard(mMutex);
    mEntries.push_back(Entry{event, ZParameter::FromSender(sender), std::this_thread::get_id(), systemEvent});
  }
  void OnGUI(ZOnNotifyParams& p) { Record("GUI", p.Control); }
  void OnProcessing(ZOnNotifyParams& p) { Record("Processing", p.Control); }
  void OnEdited(ZOnNotifyParams& p) { Record("Edited", p.Control); }
  void OnStart(ZOnNotifyParams& p) { Record("Start", p.Control); }
  void OnSend(ZOnNotifyParams& p) { Record("Send", p.Control); }
  void OnTouchEvent(ZOnSystemEventParams& p) { Record("Touch", p.Control, p.Event); }

  mutable std::mutex mMutex;
  std::vector<Entry> mEntries;
};
