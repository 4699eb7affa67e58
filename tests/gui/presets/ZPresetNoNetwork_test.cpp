// The toolkit's tests run with the system's network calls replaced by ones
// that fail the test: no window, dialog or preset command may open a
// connection, whichever test runs it.
#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>

#include "gui/presets/ZPresetWindow.h"
#include "support/ZShownWindowTest.h"

namespace {
int ZNetworkCalls = 0;
// Set while the test proves the replacements are the ones linked in.
bool ZNetworkProbe = false;
void ZNetworkCalled(const char* what) {
  ++ZNetworkCalls;
  if (!ZNetworkProbe) ADD_FAILURE() << what << " called";
}
}  // namespace

extern "C" int socket(int, int, int) __THROW {
  ZNetworkCalled("socket");
  errno = EACCES;
  return -1;
}

extern "C" int connect(int, const struct sockaddr*, socklen_t) {
  ZNetworkCalled("connect");
  errno = EACCES;
  return -1;
}

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** result) {
  ZNetworkCalled("getaddrinfo");
  if (result) *result = nullptr;
  return EAI_FAIL;
}

namespace ZPresetNoNetworkTests {
namespace {

class Owner : public ZPresetBase {};

class PresetNoNetwork : public ZShownWindowTest {};

// Every command of the window, its dialogs cancelled or answered No.
TEST_F(PresetNoNetwork, TheWindowsCommandsCallNoNetwork) {
  // The replacements are the ones linked in.
  ZNetworkProbe = true;
  EXPECT_EQ(::socket(AF_INET, SOCK_STREAM, 0), -1);
  ZNetworkProbe = false;
  EXPECT_EQ(ZNetworkCalls, 1);
  ZNetworkCalls = 0;
  System.ModalTurn = [](ZControl& w) { w.EndModal(ZModalCancel); };
  Owner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("NoNetworkTest"), Main, ZStringT<60>());
  manager.ShowPresetWindow(*Main, false);
  ZPresetManager::ZPresetWindow& w = *manager.Window;
  w.List->SetSelected(0, 0);
  using Handler = void (ZPresetManager::ZPresetWindow::*)(ZOnNotifyParams&);
  for (Handler h : {&ZPresetManager::ZPresetWindow::OnOnlinePresetExchange,
                    &ZPresetManager::ZPresetWindow::OnOnlinePresetExchangeDownload,
                    &ZPresetManager::ZPresetWindow::OnBackup, &ZPresetManager::ZPresetWindow::OnBackupRestore,
                    &ZPresetManager::ZPresetWindow::OnAddDirectory, &ZPresetManager::ZPresetWindow::OnExportDirectory,
                    &ZPresetManager::ZPresetWindow::OnImportDirectory, &ZPresetManager::ZPresetWindow::OnAdd,
                    &ZPresetManager::ZPresetWindow::OnRename, &ZPresetManager::ZPresetWindow::OnEditInfo,
                    &ZPresetManager::ZPresetWindow::OnReplace, &ZPresetManager::ZPresetWindow::OnDelete}) {
    ZOnNotifyParams none(&w);
    (w.*h)(none);
    ZTestDrainUi();
  }
  System.ModalTurn = nullptr;
  manager.DestroyPresetWindow();
  EXPECT_EQ(ZNetworkCalls, 0);
}

}  // namespace
}  // namespace ZPresetNoNetworkTests
