// SPDX-License-Identifier: GPL-3.0-or-later
// A monkey run of the real program: seeded random clicks on the board and the buttons, menu
// commands, texts typed into the dialogs, Enter and Escape, sent from outside with xdotool to
// `plovix` in an Xvfb of its own. It fails on a crash or an early end, on a sanitizer report on
// the program's standard error, on a wait that outlives its generous guard (reported as a
// hang), when the window stops answering, and when "&Quitter" does not end the program with 0.
// Skips when Xvfb or xdotool is missing, except under CI=true.
//
// A run is bounded by its count of actions, never by time. Instead of sleeping, each action
// ends on barriers: a _NET_WM_PING sent to the main window is answered by the program's
// user-interface thread from an event loop. Under load an answer can come before input sent
// earlier has been handled, so a barrier only paces the looks at the screen: wherever the next
// step depends on what an input did, the test waits until the screen shows it (a window gone
// or come, a start pick's preview, a worker's thread), and it never sends an input twice. The
// message boxes found are dismissed (Enter, Escape or space) once each has the keyboard focus,
// at most a bounded number per action. Debug mode is
// switched on only while no suggestion worker runs (seen in the program's thread list), and no
// search starts while it is on, but for one tiny search per run whose boxes are answered until
// its worker has ended: a search of the default size in debug mode would show thousands.
//
// PLOVIX_MONKEY_SEED=n runs that seed (a failure names its seed); PLOVIX_MONKEY_ACTIONS=n sets
// the count of actions; PLOVIX_MONKEY_TRACE=1 prints every input sent and every box met.
#include <poll.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text_to_int.h"
#include "game/game.h"
#include "search/limits.h"
#include "ui/cell_colour.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two runs by default, one quitting while a deep search runs (an even seed) and one not.
constexpr std::array<quint32, 2> kDefaultSeeds = {1, 2};
constexpr int kDefaultActions = 300;
// Every wait on the program ends by this guard; its expiry is a hang, never a wrong result.
constexpr auto kHangGuard = std::chrono::seconds(120);
// Message boxes one action may open: with debug mode off only a refusal or an error box comes,
// a debug move shows a few per cascade pass, the tiny search a few per simulated move.
constexpr int kBoxesPerAction = 10;
constexpr int kBoxesPerDebugAction = 1000;
constexpr int kBoxesForDebugSearch = 1500;
// Actions per solve and per debug episode at most: both take longer than the others.
constexpr int kActionsPerSolve = 60;
constexpr int kActionsPerDebugEpisode = 80;

constexpr int kClientWidth = 567;
constexpr int kClientHeight = 465;
constexpr int kCellPixels = 25;
const QPoint kBoardOrigin(16 + 2, 10 + 2);     // Image1 inside Panel1, in the client area
const QRect kSuggestButton(456, 384, 79, 25);  // "&Suggest Next"
const QRect kSolveButton(456, 248, 75, 25);    // "&Solve"
const std::array<int, 4> kSquareLefts = {40, 88, 136, 188};  // red, green, blue, yellow
constexpr int kSquareTop = 24;
constexpr int kPreviewTop = 80;  // the previews, one below each square, inside Panel1
constexpr int kSquareSize = 32;
const QRect kTagline(104, 428, 346, 29);
const QRect kAboutOk(140, 248, 75, 25);
// "&Fichier", "&Configuration", "&About", the game menu "&Partie", the board's "P&lateau" and
// the view's "Affic&hage", and the help "Aid&e", always last.
constexpr std::size_t kMenuTitles = 7;
const QRect kSettingsOk(436, 28, 75, 25);

constexpr int kBoxes = plovix::kDepthLevels + plovix::kLineLevels;
// The settings dialog's edit boxes, Edit1 .. Edit21, in its client area.
constexpr std::array<QRect, kBoxes> kEditPlaces = {{
    {88, 32, 37, 21},   {136, 32, 37, 21},  {184, 32, 37, 21},  {232, 32, 37, 21},
    {280, 32, 37, 21},  {88, 108, 29, 21},  {121, 108, 29, 21}, {154, 108, 29, 21},
    {186, 108, 29, 21}, {219, 108, 29, 21}, {252, 108, 29, 21}, {285, 108, 29, 21},
    {318, 108, 29, 21}, {350, 108, 29, 21}, {383, 108, 29, 21}, {416, 108, 29, 21},
    {449, 108, 29, 21}, {482, 108, 29, 21}, {514, 108, 29, 21}, {547, 108, 29, 21},
    {580, 108, 29, 21},
}};
// The largest value typed into each box. The line thresholds and the deep depth levels stay at
// most at their defaults, so no search costs more than the default ones do on the same board,
// except depth 3 allowed up to 60 blocks (60 x 59 x 58 lines), so a solve stays short under the
// sanitizers too, whatever prefix of the typed values is in force.
constexpr std::array<int, kBoxes> kSafeHigh = {256, 256, 60, 20, 15, 256, 256, 150, 100, 80, 70,
                                               65,  60,  60, 60, 60, 60,  60,  60,  60,  60};
constexpr int kSafeLow = -5;
// Texts the conversion refuses, each of another kind.
const std::array<const char*, 13> kBadTexts = {
    "",           "abc",         "42 ", "4x",  "0x1F", "$",  "$123456789",
    "2147483648", "-2147483649", "--5", "+-3", "1.5",  "$G1"};
// Depth level 5 and all sixteen rows whatever the board: a search of hours on a full board.
constexpr std::array<int, kBoxes> kDeepSearch = {256, 256, 256, 256, 256, 256, 256,
                                                 256, 256, 256, 256, 256, 256, 256,
                                                 256, 256, 256, 256, 256, 256, 256};
// The tiny search of the debug episode: depth level 1 and one row, so 16 candidates at most.
constexpr std::array<int, kBoxes> kTinySearch = {256, -5, -5, -5, -5, 256, -5, -5, -5, -5, -5,
                                                 -5,  -5, -5, -5, -5, -5,  -5, -5, -5, -5};

// What the program's standard error must never show.
const std::array<const char*, 5> kSanitizerMarks = {"AddressSanitizer", "LeakSanitizer",
                                                    "ThreadSanitizer", "UndefinedBehaviorSanitizer",
                                                    "runtime error:"};

QString g_skip_reason;  // why the real-window test cannot run here; empty when it can

// ---------------------------------------------------------------------------------------------
// The X server and the test's own connection to it.

// Xvfb on a display it picks itself (-displayfd), so parallel tests never race for one.
class XServer {
 public:
  ~XServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  // Starts the server; returns its display name (":n"), or nothing when it did not start.
  std::optional<QString> Start() {
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!process_.waitForStarted(10000)) return std::nullopt;
    QByteArray out;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!out.contains('\n') && Clock::now() < deadline) {
      if (process_.state() == QProcess::NotRunning) return std::nullopt;
      process_.waitForReadyRead(200);
      out += process_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return QString(":%1").arg(number);
  }

 private:
  QProcess process_;
};

// A top-level window on the screen.
struct XWindow {
  xcb_window_t id = 0;
  QString title;
  QRect rect;
  bool popup = false;  // override-redirect: a menu or a tooltip
};

enum class PingResult { kAnswered, kGuard, kBroken };

// The test's own client of the private server: lists the mapped windows (only the program has
// any there), pings the program and reads pixels.
class XClient {
 public:
  ~XClient() {
    if (c_ != nullptr) xcb_disconnect(c_);
  }

  bool Connect(const QString& display) {
    int screen_number = 0;
    c_ = xcb_connect(display.toLocal8Bit().constData(), &screen_number);
    if (xcb_connection_has_error(c_) != 0) return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    wm_protocols_ = Atom("WM_PROTOCOLS");
    net_wm_ping_ = Atom("_NET_WM_PING");
    net_wm_name_ = Atom("_NET_WM_NAME");
    utf8_string_ = Atom("UTF8_STRING");
    // The program answers a ping on the root window with this mask.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    return xcb_connection_has_error(c_) == 0;
  }

  // The mapped top-level windows, bottom to top of the stacking order; with `all`, the unmapped
  // ones too.
  std::vector<XWindow> Windows(bool all = false) {
    std::vector<XWindow> result;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (tree == nullptr) return result;
    const int count = xcb_query_tree_children_length(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree);
    struct Cookies {
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_geometry_cookie_t geometry;
      xcb_get_property_cookie_t name;
    };
    std::vector<Cookies> cookies;
    for (int i = 0; i < count; ++i) {
      cookies.push_back({xcb_get_window_attributes(c_, children[i]),
                         xcb_get_geometry(c_, children[i]),
                         xcb_get_property(c_, 0, children[i], net_wm_name_, utf8_string_, 0, 256)});
    }
    for (int i = 0; i < count; ++i) {
      auto* attributes =
          xcb_get_window_attributes_reply(c_, cookies[std::size_t(i)].attributes, nullptr);
      auto* geometry = xcb_get_geometry_reply(c_, cookies[std::size_t(i)].geometry, nullptr);
      auto* name = xcb_get_property_reply(c_, cookies[std::size_t(i)].name, nullptr);
      if (attributes != nullptr && geometry != nullptr &&
          (all || attributes->map_state == XCB_MAP_STATE_VIEWABLE)) {
        XWindow window;
        window.id = children[i];
        window.rect = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        window.popup = attributes->override_redirect != 0;
        if (name != nullptr) {
          window.title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                           xcb_get_property_value_length(name));
        }
        result.push_back(window);
      }
      free(attributes);
      free(geometry);
      free(name);
    }
    free(tree);
    return result;
  }

  // Sends _NET_WM_PING to `window` and waits for the answer until `deadline`; `alive` is asked
  // between looks and ends the wait when it says no.
  PingResult Ping(xcb_window_t window, Clock::time_point deadline,
                  const std::function<bool()>& alive) {
    const std::uint32_t serial = ++serial_;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = wm_protocols_;
    event.data.data32[0] = net_wm_ping_;
    event.data.data32[1] = serial;
    event.data.data32[2] = window;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
    while (true) {
      while (xcb_generic_event_t* reply = xcb_poll_for_event(c_)) {
        bool answered = false;
        if ((reply->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(reply);
          answered = message->type == wm_protocols_ && message->data.data32[0] == net_wm_ping_ &&
                     message->data.data32[1] == serial;
        }
        free(reply);
        if (answered) return PingResult::kAnswered;
      }
      if (xcb_connection_has_error(c_) != 0 || !alive()) return PingResult::kBroken;
      if (Clock::now() > deadline) return PingResult::kGuard;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&fd, 1, 20);
    }
  }

  // The window that has the keyboard focus.
  xcb_window_t InputFocus() {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t{XCB_NONE};
    free(reply);
    return focus;
  }

  // The screen's pixels in `rect`.
  QImage Grab(const QRect& rect) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(rect.x()),
                      std::int16_t(rect.y()), std::uint16_t(rect.width()),
                      std::uint16_t(rect.height()), ~0u),
        nullptr);
    if (reply == nullptr) return {};
    // A 24-bit screen is stored 32 bits a pixel, blue first: QImage's RGB32 on this machine.
    QImage image(rect.size(), QImage::Format_RGB32);
    const int stride = xcb_get_image_data_length(reply) / rect.height();
    const std::uint8_t* data = xcb_get_image_data(reply);
    for (int y = 0; y < rect.height(); ++y) {
      memcpy(image.scanLine(y), data + y * stride, std::size_t(rect.width()) * 4);
    }
    free(reply);
    return image;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, std::uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t wm_protocols_ = 0, net_wm_ping_ = 0, net_wm_name_ = 0, utf8_string_ = 0;
  std::uint32_t serial_ = 0;
};

const bool g_trace = !qEnvironmentVariableIsEmpty("PLOVIX_MONKEY_TRACE");
const Clock::time_point g_epoch = Clock::now();

void Trace(const QString& what) {
  if (!g_trace) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_epoch);
  fprintf(stderr, "%8lld %s\n", static_cast<long long>(ms.count()), qPrintable(what));
}

// Runs xdotool with `args`; false when it failed or took more than a minute (it takes
// milliseconds).
bool Xdotool(const QStringList& args) {
  Trace("xdotool " + args.join(' '));
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.start("xdotool", args);
  return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

QString Id(xcb_window_t id) {
  return QString::number(id);
}

// The threads of process `pid` whose name is `name`: the program's own threads (the main
// thread, the search pool and the suggestion workers) keep the executable's name; Qt's and the
// libraries' threads carry names of their own.
int NamedThreads(qint64 pid, const QByteArray& name) {
  int count = 0;
  const QDir tasks(QString("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// The monkey.

enum class Kind { kMain, kStart, kSettings, kAbout, kBox };

class Monkey {
 public:
  Monkey(XClient& x, const QString& display, quint32 seed, int actions)
      : x_(x),
        display_(display),
        seed_(seed),
        actions_(actions),
        rng_(seed),
        reactions_(seed ^ 0x9e3779b9u) {
    for (int i = 0; i < plovix::kDepthLevels; ++i) {
      texts_[std::size_t(i)] = QString::fromUtf8(plovix::kDefaultDepthTexts[std::size_t(i)].data());
    }
    for (int i = 0; i < plovix::kLineLevels; ++i) {
      texts_[std::size_t(plovix::kDepthLevels + i)] =
          QString::fromUtf8(plovix::kDefaultLineTexts[std::size_t(i)].data());
    }
    for (int code = 0; code < 256; ++code) {
      std::string sequence;
      for (int shift = 6; shift >= 0; shift -= 2) sequence += char('a' + ((code >> shift) & 3));
      if (plovix::StartSequenceAccepted(sequence)) accepted_.push_back(sequence);
    }
  }

  ~Monkey() {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
  }
  Monkey(const Monkey&) = delete;
  Monkey& operator=(const Monkey&) = delete;

  // The whole run; returns the first fault seen, empty when there was none.
  QString Run() {
    started_ = Clock::now();
    if (Start() && Script() && Finish()) return {};
    if (failure_.isEmpty()) failure_ = "stopped without a reason";
    return failure_;
  }

  QString Stats() const {
    return QString(
               "%1 of %2 actions in %3 s: %4 clicks, %5 suggestions, %6 solves, %7 resets, "
               "%8 settings, %9 about, %10 keys, %11 debug episodes (%12 tiny searches), "
               "%13 start picks, %14 boxes%15")
        .arg(done_)
        .arg(actions_)
        .arg(std::chrono::duration<double>(Clock::now() - started_).count(), 0, 'f', 1)
        .arg(count_.clicks)
        .arg(count_.suggestions)
        .arg(count_.solves)
        .arg(count_.resets)
        .arg(count_.settings)
        .arg(count_.about)
        .arg(count_.keys)
        .arg(count_.debug)
        .arg(count_.tiny)
        .arg(count_.picks)
        .arg(count_.boxes)
        .arg(searching_at_quit_ ? "; quit while a search ran" : "");
  }

  // The program's standard error as captured so far.
  QByteArray ProgramErrors() const { return errors_; }

 private:
  struct Settled {
    bool ok = false;
    XWindow top;  // the top window once settled
    int boxes = 0;
  };

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  bool Fail(const QString& what) {
    if (failure_.isEmpty()) {
      failure_ = QString("%1 (action %2: %3%4; %5)")
                     .arg(what)
                     .arg(done_)
                     .arg(doing_)
                     .arg(debug_ ? ", debug mode on" : "")
                     .arg(Stats());
    }
    return false;
  }
  bool Hang(const QString& what) {
    return Fail(QString("hang: %1 within %2 s").arg(what).arg(kHangGuard.count()));
  }

  // Collects the program's standard error and notices its end; false (with the fault) when it
  // has ended or reported a sanitizer error.
  bool Alive() {
    QCoreApplication::processEvents();
    errors_ += program_.readAllStandardError();
    if (!SanitizerClean()) return false;
    if (program_.state() == QProcess::NotRunning) {
      return Fail(
          QString("the program ended early: %1 %2")
              .arg(program_.exitStatus() == QProcess::CrashExit ? "crashed, signal" : "exit code")
              .arg(program_.exitCode()));
    }
    return true;
  }

  // False (with the report's first line) once the program's standard error holds a report.
  bool SanitizerClean() {
    qsizetype first = -1;
    for (const char* mark : kSanitizerMarks) {
      const qsizetype at = errors_.indexOf(mark);
      if (at >= 0 && (first < 0 || at < first)) first = at;
    }
    if (first < 0) return true;
    const qsizetype begin = errors_.lastIndexOf('\n', first) + 1;
    const qsizetype end = errors_.indexOf('\n', first);
    return Fail("sanitizer report: " +
                QString::fromUtf8(errors_.mid(begin, end < 0 ? -1 : end - begin)).trimmed());
  }

  // ---- Looking at the screen.

  std::optional<XWindow> Find(xcb_window_t id) {
    for (const XWindow& window : x_.Windows()) {
      if (window.id == id) return window;
    }
    return std::nullopt;
  }

  // The topmost window that is not a popup.
  std::optional<XWindow> Top() {
    std::optional<XWindow> top;
    for (const XWindow& window : x_.Windows()) {
      if (!window.popup) top = window;
    }
    return top;
  }

  Kind KindOf(const XWindow& window) const {
    if (window.id == main_.id) return Kind::kMain;
    if (window.title == "Choose Init Sequence") return Kind::kStart;
    if (window.title == "Form4") return Kind::kSettings;
    if (window.title == "About") return Kind::kAbout;
    return Kind::kBox;  // "Info", "Info Simule", "Prout", the error box, anything unknown
  }

  // The open "&Fichier" drop-down, a popup just below its title.
  std::optional<XWindow> FileMenu() {
    for (const XWindow& window : x_.Windows()) {
      if (window.popup && qAbs(window.rect.top() - (main_.rect.top() + menu_bar_)) <= 3 &&
          qAbs(window.rect.left() - main_.rect.left()) <= 40) {
        return window;
      }
    }
    return std::nullopt;
  }

  // ---- Waiting on the program.

  // Returns once the user-interface thread has handled everything sent before.
  bool Barrier() {
    if (!Alive()) return false;
    const PingResult result =
        x_.Ping(ping_target_, Clock::now() + kHangGuard, [this] { return Alive(); });
    if (result == PingResult::kAnswered) return true;
    if (result == PingResult::kGuard) return Hang("the user-interface thread did not answer");
    return Fail("the program stopped answering");
  }

  // Handles what came of the inputs sent so far: dismisses the message boxes that open, at
  // most `budget`, until two barriers in a row find none.
  Settled Settle(int budget) {
    Settled settled;
    int quiet = 0;
    while (quiet < 2) {
      if (!Barrier()) return settled;
      const std::optional<XWindow> top = Top();
      if (!top) {
        // Between the start sequence dialog and the main window at start-up.
        if (main_.rect.isValid()) {
          Fail("no window is mapped");
          return settled;
        }
        settled.top = main_;
        ++quiet;
        continue;
      }
      if (KindOf(*top) == Kind::kBox) {
        if (++settled.boxes > budget) {
          Fail(QString("more than %1 message boxes in a row (\"%2\")").arg(budget).arg(top->title));
          return settled;
        }
        if (!DismissBox(*top)) return settled;
        quiet = 0;
        continue;
      }
      settled.top = *top;
      ++quiet;
    }
    settled.ok = true;
    return settled;
  }

  int Budget() const { return debug_ ? kBoxesPerDebugAction : kBoxesPerAction; }

  bool WaitGone(xcb_window_t id, const QString& what) {
    const auto deadline = Clock::now() + kHangGuard;
    while (true) {
      if (!Barrier()) return false;
      if (!Find(id)) return true;
      if (Clock::now() > deadline) return Hang(what + " did not close");
      QThread::msleep(2);
    }
  }

  // Waits for a window of `kind` on top, dismissing message boxes on the way.
  std::optional<XWindow> WaitFor(Kind kind, const QString& what) {
    const auto deadline = Clock::now() + kHangGuard;
    int boxes = 0;
    while (true) {
      if (!Barrier()) return std::nullopt;
      if (const std::optional<XWindow> top = Top()) {
        if (KindOf(*top) == kind) return top;
        if (KindOf(*top) == Kind::kBox) {
          if (++boxes > Budget()) {
            Fail(
                QString("more than %1 message boxes while waiting for %2").arg(Budget()).arg(what));
            return std::nullopt;
          }
          if (!DismissBox(*top)) return std::nullopt;
          continue;
        }
      }
      if (Clock::now() > deadline) {
        Hang(what + " did not appear");
        return std::nullopt;
      }
      QThread::msleep(2);
    }
  }

  // No suggestion worker alive: only the main thread and the search pool keep the name.
  bool WaitForNoWorker() {
    const auto deadline = Clock::now() + kHangGuard;
    while (NamedThreads(program_.processId(), "plovix") > base_threads_) {
      if (!Alive()) return false;
      if (Clock::now() > deadline) return Hang("a suggestion worker did not end");
      QThread::msleep(2);
    }
    return true;
  }

  // ---- Input.

  bool Click(int x, int y, int button = 1) {
    return Xdotool({"mousemove", QString::number(x), QString::number(y), "click", "--delay", "1",
                    QString::number(button)}) ||
           Fail("xdotool could not click");
  }
  bool ClickIn(const XWindow& window, const QRect& area, int button = 1) {
    return Click(window.rect.x() + area.x() + Uniform(2, area.width() - 3),
                 window.rect.y() + area.y() + Uniform(2, area.height() - 3), button);
  }
  // Gives `window` the keyboard focus unless it has it: a needless change of focus makes Qt
  // deactivate the window for a moment, and a mnemonic pressed then does nothing.
  QStringList FocusFirst(const XWindow& window) {
    if (x_.InputFocus() == window.id) return {};
    return {"windowfocus", Id(window.id)};
  }

  // Keys to `window` (focused first), or to whatever grabs the keyboard when it is null. A
  // dialog or a box gets them only once it holds the focus.
  bool Keys(const XWindow* window, const QStringList& keys) {
    QStringList args;
    if (window != nullptr && window->id != main_.id && !HoldFocus(*window)) return false;
    if (window != nullptr) args << FocusFirst(*window);
    args << "key"
         << "--delay"
         << "1" << keys;
    return Xdotool(args) || Fail("xdotool could not press " + keys.join(' '));
  }

  QPoint Client() const { return main_.rect.topLeft() + QPoint(0, menu_bar_); }

  bool DismissBox(const XWindow& box) {
    const int how = std::uniform_int_distribution<int>(0, 99)(reactions_);
    const QString key = how < 55 ? "Return" : how < 80 ? "Escape" : "space";
    Trace("box \"" + box.title + "\"");
    ++count_.boxes;
    // The key goes once, and only when the box holds the keyboard focus: the X server sends
    // keys to the focused window, and Qt drops those that reach a window the box blocks. A key
    // is never sent again: an answered ping does not prove the first one was handled, and a
    // second key would reach the window below once the first has closed the box.
    return Keys(&box, {key}) && WaitGone(box.id, "the message box \"" + box.title + "\"");
  }

  // Waits until `window` holds the keyboard focus and has held it across two barriers, so that
  // the program has handled its focus change and no earlier one of its own is still to come.
  bool HoldFocus(const XWindow& window) {
    const auto deadline = Clock::now() + kHangGuard;
    int held = 0;
    while (held < 2) {
      if (!Find(window.id)) return Fail("\"" + window.title + "\" closed before its key");
      if (x_.InputFocus() != window.id) {
        held = 0;
        if (!Xdotool({"windowfocus", Id(window.id)})) return Fail("xdotool could not focus");
      } else {
        ++held;
      }
      if (!Barrier()) return false;
      if (Clock::now() > deadline) return Hang("\"" + window.title + "\" did not take the focus");
    }
    return true;
  }

  // Clicks "&Fichier" and returns its drop-down once it is open.
  std::optional<XWindow> OpenFileMenu() {
    const auto deadline = Clock::now() + kHangGuard;
    // A debug search may have a long series of boxes queued: each takes a click, up to as many
    // as such a search shows; the hang guard bounds the whole.
    for (int attempt = 0; attempt < kBoxesForDebugSearch; ++attempt) {
      if (!Click(titles_[0], main_.rect.y() + menu_bar_ / 2)) return std::nullopt;
      while (true) {
        if (!Barrier()) return std::nullopt;
        if (std::optional<XWindow> menu = FileMenu()) return menu;
        const std::optional<XWindow> top = Top();
        // A box took the click: dismiss it and click again.
        if (top && KindOf(*top) == Kind::kBox) {
          if (!DismissBox(*top)) return std::nullopt;
          break;
        }
        if (Clock::now() > deadline) {
          Hang("the \"&Fichier\" menu did not open");
          return std::nullopt;
        }
        QThread::msleep(2);
      }
    }
    Fail("the \"&Fichier\" menu did not open");
    return std::nullopt;
  }

  // Chooses item `index` (0 "&Reset", 1 "&Debug", 2 "&Quitter") of the open drop-down by its
  // letter or with the arrow keys.
  bool ChooseFileItem(int index) {
    static const std::array<const char*, 3> kLetters = {"r", "d", "q"};
    QStringList keys;
    if (Chance(0.7)) {
      keys << kLetters[std::size_t(index)];
    } else {
      for (int i = 0; i <= index; ++i) keys << "Down";
      keys << "Return";
    }
    return Keys(nullptr, keys);
  }

  bool FileCommand(int index) {
    const std::optional<XWindow> menu = OpenFileMenu();
    return menu && ChooseFileItem(index) && WaitGone(menu->id, "the \"&Fichier\" menu");
  }

  // Turns debug mode on or off. On only once no worker runs: the open drop-down holds back
  // every click meanwhile, so no new search can start before the switch.
  bool SetDebug(bool on) {
    const std::optional<XWindow> menu = OpenFileMenu();
    if (!menu || (on && !WaitForNoWorker())) return false;
    if (!ChooseFileItem(1) || !WaitGone(menu->id, "the \"&Fichier\" menu")) return false;
    debug_ = on;
    return true;
  }

  // ---- Start-up and the end.

  bool Start() {
    doing_ = "start-up";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_SCALE_FACTOR", "1");
    // The sanitizers' settings of `make check-asan` and `make check-tsan`, for a run by hand.
    const auto fallback = [&env](const QString& name, const QString& value) {
      if (!env.contains(name)) env.insert(name, value);
    };
    fallback("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1");
    fallback("LSAN_OPTIONS",
             "suppressions=" PLOVIX_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0");
    fallback("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    fallback("TSAN_OPTIONS", "suppressions=" PLOVIX_SOURCE_DIR "/tests/tsan.supp halt_on_error=1");
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program_.start(PLOVIX_BINARY, QStringList{});
    if (!program_.waitForStarted(10000)) return Fail("the program did not start");

    // The start sequence dialog comes alone. The main window exists already, unmapped, and
    // answers pings; a dialog's window goes when the dialog closes.
    const auto deadline = Clock::now() + kHangGuard;
    std::optional<XWindow> dialog;
    while (!dialog) {
      if (!Alive()) return false;
      for (const XWindow& window : x_.Windows(true)) {
        if (window.title == "Plovix") main_.id = window.id;
      }
      for (const XWindow& window : x_.Windows()) {
        if (window.title == "Choose Init Sequence") dialog = window;
      }
      if (Clock::now() > deadline) return Hang("the start sequence dialog did not appear");
      QThread::msleep(10);
    }
    if (main_.id == 0) return Fail("no main window behind the start sequence dialog");
    ping_target_ = main_.id;
    if (!StartDialog(*dialog)) return false;

    while (main_.rect.width() != kClientWidth) {
      if (!Alive()) return false;
      if (const std::optional<XWindow> window = Find(main_.id)) main_ = *window;
      if (Clock::now() > deadline) return Hang("the main window did not appear");
      QThread::msleep(10);
    }
    menu_bar_ = main_.rect.height() - kClientHeight;
    if (!Barrier()) return false;
    if (!FindTitles()) return false;
    base_threads_ = NamedThreads(program_.processId(), "plovix");
    if (base_threads_ < 1) return Fail("the program's threads are not visible in /proc");
    return true;
  }

  // The centres of the first three menu titles ("&Fichier", "&Configuration", "&About"; the
  // game menu follows them): the runs of dark text pixels in the menu bar.
  bool FindTitles() {
    const auto deadline = Clock::now() + kHangGuard;
    while (true) {
      const QImage bar = x_.Grab(QRect(main_.rect.topLeft(), QSize(kClientWidth, menu_bar_)));
      std::vector<std::pair<int, int>> runs;
      int last_ink = -100;
      for (int x = 0; x < bar.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < bar.height() && !ink; ++y) ink = qGray(bar.pixel(x, y)) < 110;
        if (!ink) continue;
        if (x - last_ink > 8) runs.push_back({x, x});
        runs.back().second = x;
        last_ink = x;
      }
      QStringList seen;
      for (const auto& [first, last] : runs) seen << QString("%1-%2").arg(first).arg(last);
      Trace("menu bar titles at " + seen.join(' '));
      if (runs.size() == kMenuTitles) {
        for (std::size_t i = 0; i < 3; ++i) {
          titles_[i] = main_.rect.x() + (runs[i].first + runs[i].second) / 2;
        }
        return true;
      }
      if (Clock::now() > deadline) {
        return Fail(
            QString("the menu bar shows %1 titles, not %2").arg(runs.size()).arg(kMenuTitles));
      }
      if (!Barrier()) return false;
      QThread::msleep(10);
    }
  }

  // The window still answers input (the about box opens and closes), then "&Quitter" ends the
  // program with 0 and a clean standard error.
  bool Finish() {
    doing_ = "the end";
    const Settled settled = Settle(Budget());
    if (!settled.ok || !CloseStray(settled.top)) return false;
    if (debug_ && !SetDebug(false)) return false;
    if (!Click(titles_[2], main_.rect.y() + menu_bar_ / 2)) return false;
    const std::optional<XWindow> about = WaitFor(Kind::kAbout, "the about box");
    if (!about || !Keys(&*about, {"Escape"}) || !WaitGone(about->id, "the about box")) {
      return false;
    }
    // An even seed quits while a search runs that would not end for hours: the close must
    // abandon it.
    if (seed_ % 2 == 0) {
      doing_ = "a deep search, then \"&Quitter\"";
      if (!SetThresholds(kDeepSearch) || !ClickIn(Window(Client()), kSuggestButton) || !Barrier()) {
        return false;
      }
    }
    const std::optional<XWindow> menu = OpenFileMenu();
    if (!menu) return false;
    searching_at_quit_ = NamedThreads(program_.processId(), "plovix") > base_threads_;
    doing_ = "\"&Quitter\"";
    if (!ChooseFileItem(2)) return false;
    if (!program_.waitForFinished(int(std::chrono::milliseconds(kHangGuard).count()))) {
      return Hang("\"&Quitter\" did not end the program");
    }
    errors_ += program_.readAllStandardError();
    if (!SanitizerClean()) return false;
    if (program_.exitStatus() != QProcess::NormalExit) {
      return Fail(QString("\"&Quitter\": the program crashed (%1)").arg(program_.exitCode()));
    }
    if (program_.exitCode() != 0) {
      return Fail(QString("\"&Quitter\": exit code %1").arg(program_.exitCode()));
    }
    return true;
  }

  // ---- The script.

  bool Script() {
    // The tiny search in debug mode comes once, somewhere in the second half.
    const int tiny_at = Uniform(actions_ / 2, actions_ - 1);
    for (done_ = 0; done_ < actions_; ++done_) {
      Trace(QString("action %1").arg(done_));
      bool ok = true;
      if (done_ == tiny_at) {
        ok = TinyDebugSearch();
      } else {
        const int roll = Uniform(0, 99);
        if (roll < 38) {
          ok = BoardClick();
        } else if (roll < 50) {
          ok = Suggest();
        } else if (roll < 53 && count_.solves <= actions_ / kActionsPerSolve) {
          ok = Solve();
        } else if (roll < 61) {
          ok = Reset();
        } else if (roll < 70) {
          ok = Settings();
        } else if (roll < 75) {
          ok = About();
        } else if (roll < 83) {
          ok = MainWindowKeys();
        } else if (roll < 88) {
          ok = StrayClick();
        } else if (roll < 92) {
          ok = MenuWander();
        } else if (roll < 96 && count_.debug <= actions_ / kActionsPerDebugEpisode) {
          ok = DebugEpisode();
        } else {
          ok = BoardClick();
        }
      }
      if (!ok) return false;
    }
    return true;
  }

  // After an action: boxes dismissed, and any dialog left open closed with Escape. No menu may
  // be left open: later keys to the main window would choose its items.
  bool AfterAction() {
    const Settled settled = Settle(Budget());
    if (!settled.ok) return false;
    if (FileMenu()) return Fail("the \"&Fichier\" menu stayed open");
    return CloseStray(settled.top);
  }

  bool CloseStray(const XWindow& top) {
    if (KindOf(top) == Kind::kMain) return true;
    if (KindOf(top) == Kind::kStart) return StartDialog(top);
    return Keys(&top, {"Escape"}) && WaitGone(top.id, "\"" + top.title + "\"") && AfterAction();
  }

  bool BoardClick() {
    doing_ = "a click on the board";
    ++count_.clicks;
    const int col = Uniform(0, 15);
    // Mostly low rows, where blocks stay longest.
    const int row = Chance(0.5) ? Uniform(9, 15) : Uniform(0, 15);
    const int roll = Uniform(0, 99);
    const int button = roll < 75 ? 1 : roll < 95 ? 3 : 2;
    const QPoint at =
        Client() + kBoardOrigin +
        QPoint(kCellPixels * col + Uniform(0, 24), kCellPixels * row + Uniform(0, 24));
    return Click(at.x(), at.y(), button) && AfterAction();
  }

  bool Suggest() {
    doing_ = "\"&Suggest Next\"";
    ++count_.suggestions;
    return ClickIn(Window(Client()), kSuggestButton) && AfterAction();
  }

  // The held-back input of a running solve is handled after it: the next actions wait on it.
  bool Solve() {
    doing_ = "\"&Solve\"";
    ++count_.solves;
    return ClickIn(Window(Client()), kSolveButton) && AfterAction();
  }

  // An XWindow standing for the client area at `origin`, for clicks in its coordinates.
  static XWindow Window(QPoint origin) {
    XWindow window;
    window.rect = QRect(origin, QSize(kClientWidth, kClientHeight));
    return window;
  }

  bool Reset() {
    doing_ = "\"&Reset\"";
    ++count_.resets;
    if (!FileCommand(0)) return false;
    const std::optional<XWindow> dialog = WaitFor(Kind::kStart, "the start sequence dialog");
    return dialog && StartDialog(*dialog) && AfterAction();
  }

  // The start sequence dialog is on top: a few random picks, then an accepted sequence or
  // Escape. An accepted fourth pick must close the dialog, a refused one show a box and keep it.
  bool StartDialog(const XWindow& dialog) {
    const QString previous = doing_;
    doing_ = "the start sequence dialog";
    std::string picks;
    bool closed = false;
    const auto pick = [&](char code) {
      ++count_.picks;
      const QRect square(kSquareLefts[std::size_t(code - 'a')], kSquareTop, kSquareSize,
                         kSquareSize);
      const std::size_t slot = picks.size();
      if (!ClickIn(dialog, square)) return false;
      picks += code;
      int boxes = 0;
      if (!WaitForPick(dialog, slot, code, boxes)) return false;
      const Settled settled = Settle(Budget());
      if (!settled.ok) return false;
      const bool still_open = Find(dialog.id).has_value();
      if (picks.size() < 4) {
        return still_open ||
               Fail(QString("the start dialog closed after \"%1\"").arg(picks.c_str()));
      }
      const bool accepted = plovix::StartSequenceAccepted(picks);
      const QString sequence = QString::fromStdString(picks);
      picks.clear();
      if (accepted) {
        closed = true;
        return !still_open || Fail("the accepted sequence " + sequence + " left the dialog open");
      }
      if (!still_open) return Fail("the refused sequence " + sequence + " closed the dialog");
      return boxes + settled.boxes > 0 ||
             Fail("the refused sequence " + sequence + " showed no box");
    };

    for (int i = Uniform(0, 9); i > 0 && !closed; --i) {
      const int roll = Uniform(0, 99);
      if (roll < 10) {
        // A click on the previews or the panel, or keys the dialog has no use for: no pick.
        const bool ok = roll < 5 ? ClickIn(dialog, QRect(20, 72, 221, 49))
                                 : Keys(&dialog, {Chance(0.5) ? "Return" : "Tab", "space", "a"});
        if (!ok || !Settle(Budget()).ok) return false;
        if (!Find(dialog.id)) return Fail("the start dialog closed without a sequence");
        continue;
      }
      if (!pick(char('a' + Uniform(0, 3)))) return false;
    }
    if (!closed && Chance(0.2)) {
      if (!Keys(&dialog, {"Escape"}) || !WaitGone(dialog.id, "the start sequence dialog")) {
        return false;
      }
      closed = true;
    }
    // Complete the sequence begun, accepted when some completion is, then a whole accepted one.
    for (int attempt = 0; attempt < 2 && !closed; ++attempt) {
      std::vector<std::string> completions;
      for (const std::string& sequence : accepted_) {
        if (sequence.compare(0, picks.size(), picks) == 0) completions.push_back(sequence);
      }
      std::string target = picks;
      if (!completions.empty()) {
        target = completions[std::size_t(Uniform(0, int(completions.size()) - 1))];
      } else {
        while (target.size() < 4) target += char('a' + Uniform(0, 3));
      }
      for (std::size_t i = picks.size(); i < 4 && !closed; ++i) {
        if (!pick(target[i])) return false;
      }
    }
    if (!closed) return Fail("two attempts at an accepted sequence left the dialog open");
    doing_ = previous;
    return true;
  }

  // The colour at `point` of `window`'s client area, as the screen shows it.
  QRgb PixelAt(const XWindow& window, QPoint point) {
    const QImage image = x_.Grab(QRect(window.rect.topLeft() + point, QSize(1, 1)));
    return image.isNull() ? QRgb(0) : image.pixel(0, 0) & 0xffffffu;
  }

  // The centre of preview `slot`, in the dialog.
  static QPoint PreviewCentre(std::size_t slot) {
    return {kSquareLefts[slot] + kSquareSize / 2, kPreviewTop + kSquareSize / 2};
  }

  // Waits until the dialog has handled the pick of `code` into `slot`, seen on the screen: an
  // answered ping does not prove the click was handled. The first three fill their preview
  // with the square's colour; the fourth closes the dialog when accepted, and when refused
  // shows a box, after which the previews are white again. Boxes met are dismissed and counted
  // in `boxes`.
  bool WaitForPick(const XWindow& dialog, std::size_t slot, char code, int& boxes) {
    // The colour the dialog paints the pick with, not read off its square: on a busy machine
    // the dialog may be mapped before it is drawn, and the square would give the background.
    const QRgb colour = CellColour(code).rgb() & 0xffffffu;
    const auto deadline = Clock::now() + kHangGuard;
    while (true) {
      if (!Barrier()) return false;
      const std::optional<XWindow> top = Top();
      if (!Find(dialog.id)) return true;  // the caller judges the close
      if (top && KindOf(*top) == Kind::kBox) {
        if (++boxes > Budget()) {
          return Fail(QString("more than %1 message boxes after a start pick").arg(Budget()));
        }
        if (!DismissBox(*top)) return false;
        continue;
      }
      if (slot < 3) {
        if (PixelAt(dialog, PreviewCentre(slot)) == colour) return true;
      } else if (boxes > 0) {
        bool white = true;
        for (std::size_t i = 0; i < 4; ++i) {
          white = white && PixelAt(dialog, PreviewCentre(i)) == 0xffffffu;
        }
        if (white) return true;
      }
      if (Clock::now() > deadline) {
        return Hang(QString("the start pick %1 into slot %2 was not shown").arg(code).arg(slot));
      }
      QThread::msleep(2);
    }
  }

  QString ValidText(int number) {
    const int value =
        Chance(0.2) ? DefaultValue(number) : Uniform(kSafeLow, kSafeHigh[std::size_t(number - 1)]);
    QString text;
    switch (Uniform(0, 4)) {
      case 0:
        text = QString::number(value);
        break;
      case 1:
        text = value >= 0 ? "+" + QString::number(value) : QString::number(value);
        break;
      case 2:
        text = QString(Uniform(1, 2), ' ') + QString::number(value);
        break;
      case 3: {
        const QString hex = QString::number(std::uint32_t(value), 16);
        text = "$" + (Chance(0.5) ? hex.toUpper() : hex);
        break;
      }
      default:
        text = value >= 0 ? "00" + QString::number(value) : QString::number(value);
        break;
    }
    return text;
  }

  static int DefaultValue(int number) {
    const std::string_view text =
        number <= plovix::kDepthLevels
            ? plovix::kDefaultDepthTexts[std::size_t(number - 1)]
            : plovix::kDefaultLineTexts[std::size_t(number - 1 - plovix::kDepthLevels)];
    return std::stoi(std::string(text));
  }

  // Replaces the text of Edit`number`: a click on it, or Tab from the box before it (which has
  // the focus), then select all and type.
  bool TypeInto(const XWindow& dialog, int number, const QString& text, bool tab = false) {
    const QRect place = kEditPlaces[std::size_t(number - 1)];
    QStringList args = FocusFirst(dialog);
    if (!tab) {
      args << "mousemove"
           << QString::number(dialog.rect.x() + place.x() + Uniform(3, place.width() - 4))
           << QString::number(dialog.rect.y() + place.y() + Uniform(3, place.height() - 4))
           << "click"
           << "--delay"
           << "1"
           << "1";
    }
    args << "key"
         << "--delay"
         << "1";
    if (tab) args << "Tab";
    args << "ctrl+a";
    if (text.isEmpty()) {
      args << "BackSpace";
    } else {
      args << "type"
           << "--delay"
           << "1"
           << "--" << text;
    }
    if (!Xdotool(args)) return Fail("xdotool could not type into Edit" + QString::number(number));
    texts_[std::size_t(number - 1)] = text;
    return true;
  }

  bool AllTextsValid() const {
    for (const QString& text : texts_) {
      if (!plovix::TextToInt(text.toStdString()).ok()) return false;
    }
    return true;
  }

  // "&Ok": with every text valid the dialog closes; otherwise an error box comes and the dialog
  // stays open. The mnemonic presses the button after a short animation, so this waits for
  // either outcome rather than for a barrier only.
  bool PressOk(const XWindow& dialog) {
    const bool valid = AllTextsValid();
    if (!(Chance(0.7) ? ClickIn(dialog, kSettingsOk) : Keys(&dialog, {"alt+o"}))) return false;
    const auto deadline = Clock::now() + kHangGuard;
    while (true) {
      if (!Barrier()) return false;
      const std::optional<XWindow> top = Top();
      if (!Find(dialog.id) || (top && KindOf(*top) == Kind::kBox)) break;
      if (Clock::now() > deadline) {
        return Hang(QString("\"&Ok\" with %1 texts").arg(valid ? "valid" : "bad"));
      }
      QThread::msleep(2);
    }
    const Settled settled = Settle(Budget());
    if (!settled.ok) return false;
    const bool open = Find(dialog.id).has_value();
    if (valid && open) return Fail("\"&Ok\" with valid texts left the settings dialog open");
    if (!valid && !open) return Fail("\"&Ok\" with a bad text closed the settings dialog");
    if (!valid && settled.boxes == 0) return Fail("\"&Ok\" with a bad text showed no box");
    return true;
  }

  bool Settings() {
    doing_ = "the settings dialog";
    ++count_.settings;
    if (!Click(titles_[1], main_.rect.y() + menu_bar_ / 2)) return false;
    const std::optional<XWindow> dialog = WaitFor(Kind::kSettings, "the settings dialog");
    if (!dialog) return false;
    int focused = 0;  // the box that has the focus, 0 for none known
    for (int i = Uniform(0, 6); i > 0; --i) {
      const bool tab = focused != 0 && focused < kBoxes && Chance(0.3);
      const int number = tab ? focused + 1 : Uniform(1, kBoxes);
      const QString text = Chance(0.65)
                               ? ValidText(number)
                               : kBadTexts[std::size_t(Uniform(0, int(kBadTexts.size()) - 1))];
      if (!TypeInto(*dialog, number, text, tab)) return false;
      focused = number;
    }
    if (!Barrier()) return false;
    const int roll = Uniform(0, 99);
    if (roll < 55) {
      if (!PressOk(*dialog)) return false;
      if (Find(dialog->id) && Chance(0.5)) {
        // Mend every bad text, then "&Ok" again.
        for (int number = 1; number <= kBoxes; ++number) {
          if (!plovix::TextToInt(texts_[std::size_t(number - 1)].toStdString()).ok() &&
              !TypeInto(*dialog, number, ValidText(number))) {
            return false;
          }
        }
        if (!PressOk(*dialog)) return false;
      }
    } else if (roll < 80) {
      return Keys(&*dialog, {"Escape"}) && WaitGone(dialog->id, "the settings dialog") &&
             AfterAction();
    } else {
      // Enter presses nothing here ("&Ok" is no default button).
      if (!Keys(&*dialog, {"Return"}) || !Barrier()) return false;
      if (!Find(dialog->id)) return Fail("Enter closed the settings dialog");
    }
    if (Find(dialog->id) && !Keys(&*dialog, {"Escape"})) return false;
    return WaitGone(dialog->id, "the settings dialog") && AfterAction();
  }

  bool About() {
    doing_ = "the about box";
    ++count_.about;
    if (!Click(titles_[2], main_.rect.y() + menu_bar_ / 2)) return false;
    const std::optional<XWindow> box = WaitFor(Kind::kAbout, "the about box");
    if (!box) return false;
    // Let the credits scroll a little: pacing only.
    QThread::msleep(std::uint32_t(Uniform(0, 300)));
    const int roll = Uniform(0, 99);
    const bool ok = roll < 40   ? Keys(&*box, {"Return"})
                    : roll < 70 ? Keys(&*box, {"Escape"})
                                : ClickIn(*box, kAboutOk);
    return ok && WaitGone(box->id, "the about box") && AfterAction();
  }

  // Keys that move the focus or the log's selection, and undo and redo; none presses a button
  // or opens a box.
  bool MainWindowKeys() {
    doing_ = "keys on the main window";
    ++count_.keys;
    static const std::array<const char*, 14> kKeys = {
        "Tab",  "shift+Tab", "alt+s", "Return", "Escape", "Up",     "Down",
        "Home", "End",       "Left",  "Right",  "ctrl+z", "ctrl+y", "ctrl+shift+z"};
    QStringList keys;
    for (int i = Uniform(1, 4); i > 0; --i)
      keys << kKeys[std::size_t(Uniform(0, int(kKeys.size()) - 1))];
    return Keys(&main_, keys) && AfterAction();
  }

  // A click on a label, the log, the group box or the tagline.
  bool StrayClick() {
    doing_ = "a click beside the board";
    static const std::array<QRect, 5> kAreas = {QRect(428, 20, 120, 75), QRect(488, 104, 73, 129),
                                                QRect(436, 288, 117, 85), kTagline,
                                                QRect(428, 125, 55, 110)};
    ++count_.clicks;
    return ClickIn(Window(Client()), kAreas[std::size_t(Uniform(0, int(kAreas.size()) - 1))],
                   Chance(0.8) ? 1 : 3) &&
           AfterAction();
  }

  // "&Fichier" opened and closed again: with Escape, which leaves the menu bar in keyboard mode
  // (its title highlighted), then arrow keys along the titles and Escape to end that mode; or
  // with a click beside the menu.
  bool MenuWander() {
    doing_ = "the \"&Fichier\" menu, closed";
    const std::optional<XWindow> menu = OpenFileMenu();
    if (!menu) return false;
    bool ok = true;
    if (Chance(0.3)) {
      ok = ClickIn(Window(Client()), kTagline);
    } else {
      QStringList keys = {"Escape"};
      for (int i = Uniform(0, 3); i > 0; --i) keys << (Chance(0.5) ? "Left" : "Right");
      ok = Keys(nullptr, keys << "Escape");
    }
    return ok && WaitGone(menu->id, "the \"&Fichier\" menu") && AfterAction();
  }

  // Debug mode on for a few moves (and maybe a reset), then off again.
  bool DebugEpisode() {
    doing_ = "debug mode";
    ++count_.debug;
    if (!SetDebug(true)) return false;
    for (int i = Uniform(1, 4); i > 0; --i) {
      if (!BoardClick()) return false;
    }
    if (Chance(0.3) && !Reset()) return false;
    doing_ = "debug mode off";
    return SetDebug(false) && AfterAction();
  }

  // Sets every threshold box to `values` and presses "&Ok".
  bool SetThresholds(const std::array<int, kBoxes>& values) {
    if (!Click(titles_[1], main_.rect.y() + menu_bar_ / 2)) return false;
    const std::optional<XWindow> dialog = WaitFor(Kind::kSettings, "the settings dialog");
    if (!dialog) return false;
    for (int number = 1; number <= kBoxes; ++number) {
      if (!TypeInto(*dialog, number, QString::number(values[std::size_t(number - 1)]))) {
        return false;
      }
    }
    return Barrier() && PressOk(*dialog) && AfterAction();
  }

  // A suggestion in debug mode, kept tiny by its thresholds: its worker shows every step of its
  // simulated moves in boxes that it waits for; all are answered until the worker has ended.
  bool TinyDebugSearch() {
    doing_ = "a tiny search in debug mode";
    ++count_.tiny;
    if (!SetThresholds(kTinySearch) || !SetDebug(true)) return false;
    if (!ClickIn(Window(Client()), kSuggestButton)) return false;
    const auto deadline = Clock::now() + kHangGuard;
    // An answered ping does not prove the click was handled: wait for its worker or its first
    // box before waiting for the worker's end. In debug mode the worker waits on its boxes, so
    // it cannot come and go unseen.
    while (NamedThreads(program_.processId(), "plovix") == base_threads_) {
      if (!Barrier()) return false;
      const std::optional<XWindow> top = Top();
      if (top && KindOf(*top) == Kind::kBox) break;
      if (Clock::now() > deadline) return Hang("the tiny search did not start");
      QThread::msleep(2);
    }
    int boxes = 0;
    while (true) {
      if (!Barrier()) return false;
      const std::optional<XWindow> top = Top();
      if (top && KindOf(*top) == Kind::kBox) {
        if (++boxes > kBoxesForDebugSearch) {
          return Fail(QString("more than %1 boxes from the tiny search").arg(kBoxesForDebugSearch));
        }
        if (!DismissBox(*top)) return false;
        continue;
      }
      if (NamedThreads(program_.processId(), "plovix") == base_threads_) break;
      if (Clock::now() > deadline) return Hang("the tiny search did not end");
      QThread::msleep(2);
    }
    doing_ = "debug mode off";
    return SetDebug(false) && AfterAction();
  }

  XClient& x_;
  const QString display_;
  const quint32 seed_;
  const int actions_;
  std::mt19937 rng_;        // the script
  std::mt19937 reactions_;  // how boxes are dismissed, apart, so that their number leaves the
                            // script as it is
  std::vector<std::string> accepted_;
  std::array<QString, kBoxes> texts_;  // the settings dialog's boxes as typed

  QProcess program_;
  QByteArray errors_;
  XWindow main_;
  int menu_bar_ = 0;
  std::array<int, 3> titles_{};
  xcb_window_t ping_target_ = 0;
  int base_threads_ = 0;
  bool debug_ = false;
  bool searching_at_quit_ = false;  // a suggestion worker was alive when "&Quitter" was chosen

  struct {
    int clicks = 0, suggestions = 0, solves = 0, resets = 0, settings = 0, about = 0, keys = 0,
        debug = 0, tiny = 0, picks = 0, boxes = 0;
  } count_;
  int done_ = 0;
  QString doing_;
  Clock::time_point started_ = Clock::now();
  QString failure_;
};

std::optional<QString> g_display;
XClient* g_x = nullptr;

}  // namespace

class MonkeyTest : public QObject {
  Q_OBJECT

 private slots:
  void randomInputLeavesTheProgramWhole_data() {
    QTest::addColumn<quint32>("seed");
    const QByteArray chosen = qgetenv("PLOVIX_MONKEY_SEED");
    if (!chosen.isEmpty()) {
      QTest::newRow(chosen.constData()) << chosen.toUInt();
      return;
    }
    for (quint32 seed : kDefaultSeeds) QTest::newRow(QByteArray::number(seed).constData()) << seed;
  }
  void randomInputLeavesTheProgramWhole() {
    if (!g_skip_reason.isEmpty()) QSKIP(qPrintable(g_skip_reason));
    QFETCH(quint32, seed);
    const QByteArray count = qgetenv("PLOVIX_MONKEY_ACTIONS");
    const int actions = count.isEmpty() ? kDefaultActions : count.toInt();
    Monkey monkey(*g_x, *g_display, seed, actions);
    const QString failure = monkey.Run();
    qInfo("seed %u: %s", seed, qPrintable(monkey.Stats()));
    if (!failure.isEmpty()) {
      qWarning("the program's standard error:\n%s",
               monkey.ProgramErrors().right(20000).constData());
    }
    QVERIFY2(failure.isEmpty(),
             qPrintable(
                 QString("seed %1 (rerun with PLOVIX_MONKEY_SEED=%1): %2").arg(seed).arg(failure)));
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool ci = qgetenv("CI") == "true";
  const bool tools = !QStandardPaths::findExecutable("Xvfb").isEmpty() &&
                     !QStandardPaths::findExecutable("xdotool").isEmpty();
  XServer server;
  XClient x;
  if (!tools) {
    g_skip_reason = "Xvfb or xdotool is not installed";
  } else if (!(g_display = server.Start())) {
    g_skip_reason = "Xvfb did not start";
  } else if (!x.Connect(*g_display)) {
    g_skip_reason = "no connection to Xvfb";
  }
  if (!g_skip_reason.isEmpty() && ci) {
    qCritical("real-window test required under CI: %s", qPrintable(g_skip_reason));
    return 1;
  }
  if (g_skip_reason.isEmpty()) {
    qputenv("DISPLAY", g_display->toUtf8());  // for xdotool
    g_x = &x;
  }
  MonkeyTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "monkey_test.moc"
