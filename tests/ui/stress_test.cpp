// SPDX-License-Identifier: GPL-3.0-or-later
// The window under a seeded random script of user actions while suggestion workers search:
// moves, undos and redos, suggestions, resets through the start dialog, pasted board codes (good
// and bad), settings (valid and bad texts) and the debug switch. Afterwards every worker has ended,
// no two bodies ever searched at once, and the live board is what a replay of the logged clicks
// gives from the board the game began on.
//
// Overlap is made deterministic rather than hoped for: in debug mode every step of a worker's
// simulated moves is a box that the worker waits for, and the box handler sometimes plays
// further actions while the worker is held there. A run is a fixed count of actions, whatever
// the speed of the machine; a worker in debug mode may show boxes for a whole search, so past
// a count of them during one action debug mode goes off and the script gets control back. At
// the end the thresholds are set so that every search still running expands no further node
// (the search reads the line thresholds at every node), and debug mode goes off, so the last
// workers end at once whatever their depth; the wait for them is bounded by a hang guard only.
//
// PLOVIX_STRESS_SEED=n runs that one seed; a failure names its seed.
#include <QTest>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/board_code.h"
#include "core/printable_text.h"
#include "core/random_board.h"
#include "core/rules.h"
#include "core/text_to_int.h"
#include "game/headless_game.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::ui::BoxKind;
using plovix::ui::MessageBoxRequest;
using plovix::ui::SuggestCompletion;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::Windows;

namespace {

constexpr int kActions = 300;
// Worker boxes shown during one top-level action before debug mode goes off.
constexpr int kBoxesPerAction = 40;
constexpr int kBoxes = 21;
constexpr std::string_view kRefusedText = "Combinaison invalide car elle provoque des clusters";

// Texts the conversion must refuse, each of a different kind.
const QStringList kBadTexts = {"2147483648",
                               "-2147483649",
                               "$",
                               "$123456789",
                               "-$1F",
                               "+$1F",
                               " 42 ",
                               "",
                               "4x",
                               "0x1F",
                               "\t7",
                               QString::fromUtf8("\uFF14\uFF12"),
                               QString::fromUtf8("\u00E9")};

// Value ranges per box (Edit1 .. Edit21) that keep a search finite: deep levels only on
// small boards, and many rows only when few blocks are left.
struct Range {
  int low;
  int high;
};
constexpr std::array<Range, kBoxes> kRanges = {
    {{-5, 256}, {-5, 256}, {-5, 256}, {-5, 14}, {-5, 9},  {-5, 256}, {-5, 256},
     {-5, 120}, {-5, 25},  {-5, 25},  {-5, 25}, {-5, 25}, {-5, 25},  {-5, 25},
     {-5, 25},  {-5, 25},  {-5, 25},  {-5, 25}, {-5, 25}, {-5, 25},  {-5, 25}}};

// Depth 3 on a full board: a suggestion that takes a while with the literal rules.
constexpr std::array<int, kBoxes> kDeepStart = {256, 256, 256, 12, 8,  256, 256, 0,  0,  0, 0,
                                                0,   0,   0,   0,  20, 20,  20,  20, 20, 20};

// The move log line "C,R = RC" back to its cell.
std::optional<QPoint> ParseLogLine(const QString& line) {
  const QString digits = "0123456789ABCDEF";
  if (line.size() != 8 || line.mid(1, 1) != "," || line.mid(3, 3) != " = ") return std::nullopt;
  const int col = static_cast<int>(digits.indexOf(line[0]));
  const int row = static_cast<int>(digits.indexOf(line[2]));
  if (col < 0 || row < 0 || line[6] != line[2] || line[7] != line[0]) return std::nullopt;
  return QPoint(col, row);
}

std::vector<std::string> AllSequences(bool accepted) {
  std::vector<std::string> result;
  for (int code = 0; code < 256; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2) sequence += char('a' + ((code >> shift) & 3));
    if (plovix::StartSequenceAccepted(sequence) == accepted) result.push_back(sequence);
  }
  return result;
}

class Script {
 public:
  Script(Windows& w, std::uint32_t seed)
      : w_(w),
        rng_(seed),
        accepted_(AllSequences(true)),
        refused_(AllSequences(false)),
        previous_handler_(plovix::ui::SetMessageBoxHandler(
            [this](const MessageBoxRequest& box) { OnBox(box); })) {}
  ~Script() { plovix::ui::SetMessageBoxHandler(std::move(previous_handler_)); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // The whole run; returns the first fault seen, empty when there was none.
  QString Run() {
    w_.form1.show();
    ApplySettings(Texts(kDeepStart), -1);
    segments_ = {{w_.state.game.board(), 0, 0}};
    for (actions_ = 0; actions_ < kActions && failure_.isEmpty(); ++actions_) {
      boxes_this_action_ = 0;
      Step(false);
      QCoreApplication::processEvents();
      CheckReplay("after an action");
    }
    if (failure_.isEmpty()) Finish();
    return failure_;
  }

  QString Stats() const {
    return QString(
               "%1 actions, %2 workers, %3 worker boxes, %4 held, %5 error boxes, %6 cut, "
               "%7 pastes")
        .arg(actions_)
        .arg(completions_.size())
        .arg(worker_boxes_)
        .arg(held_)
        .arg(errors_.size())
        .arg(cut_)
        .arg(pastes_);
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  void Fail(const QString& what) {
    if (failure_.isEmpty()) failure_ = what + " (" + Stats() + ")";
  }

  // One action. Nested actions run inside a worker's debug box, with the worker held there:
  // no modal dialog and no waiting then.
  void Step(bool nested) {
    if (w_.form1.workers().bodies_running() > 1) Fail("two worker bodies running at once");
    const int roll = Uniform(0, 99);
    if (roll < 35) {
      Click();
    } else if (roll < 55) {
      Suggest();
    } else if (roll < 67) {
      if (nested) {
        Click();
      } else {
        Reset();
        if (Chance(0.6)) Suggest();
      }
    } else if (roll < 79) {
      Settings(nested);
    } else if (roll < 89) {
      w_.form1.Debug1->trigger();
    } else if (roll < 93) {
      w_.form1.game_menu().Undo1->trigger();
    } else if (roll < 96) {
      w_.form1.game_menu().Redo1->trigger();
    } else if (roll < 98) {
      Paste();
    } else if (!nested) {
      QTest::qWait(Uniform(1, 15));
    }
  }

  void Click() {
    const int col = Uniform(0, 15);
    // Mostly low rows, where blocks remain longest.
    const int row = Chance(0.5) ? Uniform(10, 15) : Uniform(0, 15);
    const Qt::MouseButton button = Chance(0.8) ? Qt::LeftButton : Qt::RightButton;
    QTest::mouseClick(w_.form1.Image1, button, {},
                      QPoint(25 * col + Uniform(0, 24), 25 * row + Uniform(0, 24)));
  }

  // "&Suggest Next" as a user presses it: nothing when it is disabled.
  void Suggest() {
    w_.form1.Button1->click();
    auto completion = w_.form1.workers().last_completion();
    if (completion != nullptr && (completions_.empty() || completions_.back() != completion)) {
      completions_.push_back(std::move(completion));
    }
  }

  // "&Reset" with the start dialog answered: up to two refused sequences, then an accepted
  // one or a close after a few picks.
  void Reset() {
    const int refusals = Uniform(0, 2);
    const bool dismiss = Chance(0.25);
    const int partial = Uniform(0, 3);
    const std::string good = accepted_[std::size_t(Uniform(0, int(accepted_.size()) - 1))];
    const std::size_t refused_before = refused_boxes_;
    const int log_before = w_.form1.ListBox1->count();
    // A reset whose dialog is closed after clicks is a step of the history: an undo can go
    // back before it, to the game the screen still shows.
    const bool kept = w_.state.game.CanUndo();
    in_modal_ = true;
    ModalDriver driver([&] {
      if (!w_.form3.isVisible()) return false;
      if (w_.state.game.board() != plovix::StartTemplate)
        Fail("reset: the dialog opened off the template");
      for (int i = 0; i < refusals; ++i) {
        const std::string bad = refused_[std::size_t(Uniform(0, int(refused_.size()) - 1))];
        PickSequence(w_.form3, bad.c_str());
      }
      if (dismiss) {
        PickSequence(w_.form3, good.substr(0, std::size_t(partial)).c_str());
        w_.form3.reject();
      } else {
        PickSequence(w_.form3, good.c_str());
      }
      return true;
    });
    w_.form1.ReInit1Click();
    in_modal_ = false;
    if (!driver.done()) Fail("reset: the start dialog never opened");
    if (refused_boxes_ - refused_before != std::size_t(refusals)) Fail("reset: refusal boxes");
    if (dismiss) {
      Board expected = plovix::StartTemplate;
      for (int i = 0; i < partial; ++i) expected.at(6 + i, 4) = good[std::size_t(i)];
      if (w_.state.game.board() != expected) Fail("reset dismissed: the board is not the picks");
      if (w_.form1.ListBox1->count() != log_before) Fail("reset dismissed: the log changed");
    } else {
      if (w_.state.game.board() != plovix::TemplateWithSequence(good)) Fail("reset: the board");
      if (w_.form1.ListBox1->count() != 0 || w_.state.game.TotalHits != 0) Fail("reset: log, hits");
      if (!w_.form1.Button1->isEnabled() || !w_.form1.Button2->isEnabled()) {
        Fail("reset: the buttons stayed disabled");
      }
    }
    const Segment segment{w_.state.game.board(), w_.form1.ListBox1->count(),
                          w_.state.game.TotalHits};
    if (dismiss && kept) {
      segments_.push_back(segment);
    } else {
      segments_ = {segment};
    }
  }

  // "Co&ller un plateau" with the code of a random board, now and then with a character
  // changed: a good code starts a game on its board, a bad one is one error box and changes
  // nothing.
  void Paste() {
    ++pastes_;
    plovix::RandomBoardOptions options;
    options.seed = static_cast<std::uint64_t>(Uniform(0, 1 << 30));
    options.no_regions = Chance(0.5);
    const Board board = plovix::RandomBoard(options);
    std::string code = plovix::BoardCode(board);
    const bool bad = Chance(0.2);
    if (bad) code[10] = code[10] == 'A' ? 'B' : 'A';
    const Board before = w_.state.game.board();
    const int log_before = w_.form1.ListBox1->count();
    const std::size_t errors_before = errors_.size();
    const bool started = w_.form1.board_menu().PasteText(code);
    if (bad) {
      if (started || errors_.size() != errors_before + 1) Fail("paste: a bad code was taken");
      if (w_.state.game.board() != before || w_.form1.ListBox1->count() != log_before)
        Fail("paste: a bad code changed the game");
      return;
    }
    if (!started) return Fail("paste: a good code was refused");
    if (w_.state.game.board() != board || w_.form1.ListBox1->count() != 0)
      Fail("paste: the game is not the code's board");
    segments_ = {{board, 0, w_.state.game.TotalHits}};
  }

  QString Format(int value) {
    switch (Uniform(0, 3)) {
      case 0:
        return QString::number(value);
      case 1:
        return QString(Uniform(1, 3), ' ') + QString::number(value);
      case 2:
        return value >= 0 ? "+" + QString::number(value) : QString::number(value);
      default: {
        const QString hex = QString::number(static_cast<std::uint32_t>(value), 16);
        return "$" + (Chance(0.5) ? hex.toUpper() : hex);
      }
    }
  }

  std::array<QString, kBoxes> Texts(const std::array<int, kBoxes>& values) {
    std::array<QString, kBoxes> texts;
    for (int i = 0; i < kBoxes; ++i) texts[std::size_t(i)] = Format(values[std::size_t(i)]);
    return texts;
  }

  // New texts, one of them bad now and then: through the menu and the modal dialog at the
  // top level, straight into "&Ok" of the hidden dialog when nested.
  void Settings(bool nested) {
    std::array<int, kBoxes> values{};
    for (int i = 0; i < kBoxes; ++i) {
      const Range r = kRanges[std::size_t(i)];
      values[std::size_t(i)] = Chance(0.04) ? int(INT32_MIN) : Uniform(r.low, r.high);
    }
    std::array<QString, kBoxes> texts = Texts(values);
    const int bad = Chance(0.4) ? Uniform(0, kBoxes - 1) : -1;
    if (bad >= 0) texts[std::size_t(bad)] = kBadTexts[Uniform(0, int(kBadTexts.size()) - 1)];
    if (nested) {
      ApplySettings(texts, bad);
      return;
    }
    in_modal_ = true;
    ModalDriver driver([&] {
      if (!w_.form4.isVisible()) return false;
      ApplySettings(texts, bad);
      if (bad >= 0) {
        if (!w_.form4.isVisible()) Fail("settings: the dialog closed on a bad text");
        if (Chance(0.5)) {
          texts[std::size_t(bad)] = Format(values[std::size_t(bad)]);
          ApplySettings(texts, -1);
        } else {
          w_.form4.reject();
        }
      }
      if (w_.form4.isVisible()) Fail("settings: the dialog stayed open");
      return true;
    });
    w_.form1.Configuration1Click();
    in_modal_ = false;
    if (!driver.done()) Fail("settings: the dialog never opened");
  }

  // Types `texts` and presses "&Ok"; `bad` is the box whose text must be refused (-1: none).
  // The boxes before it are stored, it and the rest keep their values.
  void ApplySettings(const std::array<QString, kBoxes>& texts, int bad) {
    for (int i = 0; i < kBoxes; ++i) w_.form4.Edit(i + 1)->setText(texts[std::size_t(i)]);
    const std::size_t errors_before = errors_.size();
    w_.form4.Button1Click();
    const std::size_t new_errors = errors_.size() - errors_before;
    if (bad >= 0) {
      // Named as every user text is shown: escaped where it cannot be seen (a tab as \t).
      const QString quoted =
          QString::fromUtf8("\u00ab\u00a0") +
          QString::fromStdString(plovix::PrintableText(texts[std::size_t(bad)].toStdString())) +
          QString::fromUtf8("\u00a0\u00bb");
      if (new_errors != 1 || !errors_.back().contains(quoted)) {
        Fail("settings: no error box naming " + quoted);
      }
    } else if (new_errors != 0) {
      Fail("settings: an error box for valid texts: " + errors_.back());
    }
    const int stored = bad >= 0 ? bad : kBoxes;
    for (int i = 0; i < stored; ++i) {
      model_[std::size_t(i)] = *plovix::TextToInt(texts[std::size_t(i)].toStdString()).value;
    }
    for (int k = 1; k <= kBoxes; ++k) {
      const int held = k <= plovix::kDepthLevels ? w_.state.limits.depth_trigger(k)
                                                 : w_.state.limits.line_trigger(k - 5);
      if (held != model_[std::size_t(k - 1)]) {
        Fail(QString("settings: entry of Edit%1 is %2, expected %3")
                 .arg(k)
                 .arg(held)
                 .arg(model_[std::size_t(k - 1)]));
      }
    }
  }

  void OnBox(const MessageBoxRequest& box) {
    if (box.kind == BoxKind::Error) {
      errors_.push_back(box.text);
      return;
    }
    if (box.text == QString::fromUtf8(kRefusedText.data())) {
      ++refused_boxes_;
      return;
    }
    if (box.caption != "Info Simule") return;
    ++worker_boxes_;
    // A worker in debug mode can keep the hand-off queue busy for its whole search; past its
    // share of boxes, debug mode goes off here so that control comes back to the script.
    if (++boxes_this_action_ > kBoxesPerAction && w_.form1.Debug1->isChecked()) {
      ++cut_;
      w_.form1.Debug1->setChecked(false);
      return;
    }
    // The worker waits for this box: act while it is held.
    if (nesting_ == 0 && !in_modal_ && Chance(0.25)) {
      ++held_;
      ++nesting_;
      for (int i = Uniform(1, 3); i > 0; --i) Step(true);
      --nesting_;
    }
  }

  // The live board and TotalHits against the logged clicks replayed with the rules, from the
  // board the game began on, or from the board of a reset kept in the history since.
  void CheckReplay(const char* when) {
    if (w_.form1.ListBox1->count() < segments_.front().log_start) {
      return Fail(QString("an undo reached back past the start ") + when);
    }
    if (w_.form1.game_menu().Undo1->isEnabled() != w_.state.game.CanUndo() ||
        w_.form1.game_menu().Redo1->isEnabled() != w_.state.game.CanRedo()) {
      return Fail(QString("undo or redo enabled against the history ") + when);
    }
    bool board_matches = false;
    bool hits_match = false;
    for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment) {
      if (w_.form1.ListBox1->count() < segment->log_start) continue;
      Board replay = segment->baseline;
      plovix::Resolution rules;
      int hits = segment->hits_base;
      for (int i = segment->log_start; i < w_.form1.ListBox1->count(); ++i) {
        const QString line = w_.form1.ListBox1->item(i)->text();
        const std::optional<QPoint> cell = ParseLogLine(line);
        if (!cell) return Fail(QString("malformed log line '%1' %2").arg(line, when));
        if (replay.at(cell->x(), cell->y()) == plovix::kEmpty) continue;
        rules.SimulateMove(replay, cell->x(), cell->y());
        ++hits;
      }
      if (w_.state.game.board() == replay) {
        board_matches = true;
        hits_match = w_.state.game.TotalHits == hits;
        if (hits_match) break;
      }
    }
    if (!board_matches) Fail(QString("the live board differs from the replay ") + when);
    if (!hits_match) Fail(QString("TotalHits differs from the replay ") + when);
  }

  // Every search still running stops expanding, debug mode goes off; then every worker must
  // end, none may be left running, and nothing may be left to hand over.
  void Finish() {
    if (w_.form1.Debug1->isChecked()) w_.form1.Debug1->trigger();
    std::array<int, kBoxes> none{};
    none.fill(-1);
    ApplySettings(Texts(none), -1);
    const auto all_done = [this] {
      for (const auto& completion : completions_) {
        if (!completion->done()) return false;
      }
      return true;
    };
    if (!plovix::ui::testing::WaitForEvent(all_done)) {
      return Fail(QString::fromStdString(plovix::testing::HangMessage("a worker did not end")));
    }
    QCoreApplication::processEvents();
    const plovix::ui::SuggestWorkers& workers = w_.form1.workers();
    if (workers.bodies_running() != 0) Fail("a worker body is still counted as running");
    if (workers.max_bodies_running() > 1) Fail("two worker bodies ran at once");
    if (!completions_.empty() && workers.max_bodies_running() != 1) Fail("no body was counted");
    if (w_.form1.dispatcher().queued() != 0) Fail("hand-offs left in the queue");
    CheckReplay("at the end");
  }

  Windows& w_;
  std::mt19937 rng_;
  const std::vector<std::string> accepted_;
  const std::vector<std::string> refused_;
  plovix::ui::MessageBoxHandler previous_handler_;

  // Where the replay may begin: the game's start, then each reset kept in its history (its
  // board, the log lines and the hits before it).
  struct Segment {
    Board baseline;
    int log_start;
    int hits_base;
  };
  std::vector<Segment> segments_;
  std::array<int, kBoxes> model_{};
  std::vector<std::shared_ptr<const SuggestCompletion>> completions_;
  std::vector<QString> errors_;
  int pastes_ = 0;
  std::size_t refused_boxes_ = 0;
  std::size_t worker_boxes_ = 0;
  int held_ = 0;
  int nesting_ = 0;
  bool in_modal_ = false;
  int actions_ = 0;
  int boxes_this_action_ = 0;
  int cut_ = 0;
  QString failure_;
};

}  // namespace

class StressTest : public QObject {
  Q_OBJECT

 private slots:
  void randomScriptKeepsTheGameWhole_data() {
    QTest::addColumn<quint32>("seed");
    const QByteArray chosen = qgetenv("PLOVIX_STRESS_SEED");
    if (!chosen.isEmpty()) {
      QTest::newRow(chosen.constData()) << chosen.toUInt();
      return;
    }
    for (quint32 seed : {1u, 20240611u, 77u}) {
      QTest::newRow(QByteArray::number(seed).constData()) << seed;
    }
  }
  void randomScriptKeepsTheGameWhole() {
    QFETCH(quint32, seed);
    Windows w;
    Script script(w, seed);
    const QString failure = script.Run();
    qInfo("seed %u: %s", seed, qPrintable(script.Stats()));
    QVERIFY2(failure.isEmpty(),
             qPrintable(
                 QString("seed %1 (rerun with PLOVIX_STRESS_SEED=%1): %2").arg(seed).arg(failure)));
  }
};

PLOVIX_QTEST_MAIN(new StressTest)

#include "stress_test.moc"
