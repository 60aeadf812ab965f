// SPDX-License-Identifier: GPL-3.0-or-later
// The window's one language and its help: every refusal the window can show, in French words;
// Qt's own dialogs in French where Qt's translations are installed; the help (F1) showing the
// rules of its source file and every key the window has; Ctrl+N and Ctrl+Q reaching "&Reset" and
// "&Quitter".
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/board.h"
#include "core/board_code.h"
#include "game/autosave.h"
#include "game/game_file.h"
#include "records/records.h"
#include "tests/support/hang_guard.h"
#include "ui/error_text.h"
#include "ui/game_keeper.h"
#include "ui/help_dialog.h"
#include "ui/help_menu.h"
#include "ui/platform/message_box.h"
#include "ui/platform/qt_translations.h"
#include "ui_test_support.h"

using plovix::AutosaveStep;
using plovix::FileKind;
using plovix::GameFileError;
using plovix::GameSaveError;
using plovix::GameSaveFaultKind;
using plovix::ParseError;
using plovix::ParseErrorKind;
using plovix::ReplaceFault;
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

// QtTest keeps table values in a QVariant, so ParseError must be a known metatype for addColumn
// and QFETCH. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ParseError)

namespace {

// The bytes are decoded as UTF-8, which the accented messages need.
QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

// The words of `text` outside its «quoted» parts, which are the user's or the file's own.
QString Unquoted(const QString& text) {
  // The class excludes the closing mark, so each quoted part is matched by itself: in "«a» est
  // «b»" the word between them stays. An opening mark without a closing one is left in the text.
  // The expression is built once and reused.
  static const QRegularExpression quoted(QString::fromUtf8("\u00ab[^\u00bb]*\u00bb"));
  // remove() changes the string it is called on, hence the copy.
  return QString(text).remove(quoted);
}

// English words a French message never holds (outside quotes); "C,R" and the codes a .. d are
// the file format's own letters.
const QRegularExpression& EnglishWord() {
  // The boundaries make whole words match, so "lignes" or "refusée" pass. Format keywords such as
  // start, board and click are listed although French messages cite them: they appear there in
  // quotes, which Unquoted takes out first. A word that French shares with English can't be added,
  // or correct messages would fail.
  static const QRegularExpression word(
      "\\b(line|lines|column|file|cannot|expected|unexpected|the|is|not|of|holds|game|board|"
      "click|error|such|directory|denied|too|folder|regular|characters|bytes|"
      "more|than|empty|after|off|refused|start|sequence|it)\\b",
      QRegularExpression::CaseInsensitiveOption);
  return word;
}

// `text` in French: no English word outside quotes, no raw control character.
void VerifyFrench(const QString& text) {
  // A failed QVERIFY2 returns from this helper only. The test is marked as failed, but its caller
  // runs on, so a loop over several messages can report more than one.
  const QRegularExpressionMatch english = EnglishWord().match(Unquoted(text));
  QVERIFY2(!english.hasMatch(), qPrintable("English '" + english.captured(0) + "' in: " + text));
  // Line breaks and tabs are below 0x20 as well, so a message has to be a single line.
  for (QChar c : text) QVERIFY2(c.unicode() >= 0x20, qPrintable("a control character in: " + text));
}

// The defaults stand for "not given". A line of 0 means that the fault has no place in a file, and
// the wording changes with it. The meaning of count depends on the kind: lines found, characters
// in a line, a byte limit or a click's number.
ParseError Fault(ParseErrorKind kind, int line = 0, int column = 0, std::string text = {},
                 int count = 0) {
  return {kind, line, column, std::move(text), count};
}

// The help's source file, between its markers, as the source tree holds it now.
QString SourceHelp() {
  // The macro has to be a string literal, as it is joined to the path at compile time. Binary mode
  // keeps the bytes as they are, since the help is compared exactly.
  std::ifstream in(PLOVIX_SOURCE_DIR "/ui/help/regles.md", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string source = whole.str();
  // The line break belongs to the marker, so the section starts at the beginning of the next line.
  const std::string begin = "<!-- help:begin -->\n";
  const std::size_t first = source.find(begin);
  const std::size_t end = source.find("<!-- help:end -->");
  // A file that could not be opened gives an empty text and ends here too. The caller has to treat
  // an empty result as a failure.
  if (first == std::string::npos || end == std::string::npos) return {};
  // The begin marker is 20 characters long. Found at 100, with the end marker at 500, it gives 380
  // characters from position 120. The line break before the end marker is kept.
  return FromStd(source.substr(first + begin.size(), end - first - begin.size()));
}

// Menu shortcuts work only in the active window, so the key tests call this before they send a
// key.
void Activate(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  // The wait is bounded by the hang guard, so a desktop that never activates the window gives a
  // failure with a message instead of a stuck run.
  QVERIFY2(QTest::qWaitForWindowActive(&window, kHangGuardMs),
           HangMessage("the window did not become active").c_str());
}

}  // namespace

// The tests check the wording at two levels: formatter functions called with hand-made errors,
// then the boxes that the real window raises. Expected texts are compared in full, and
// VerifyFrench then applies a rule that does not depend on the table.
class ErrorTextTest : public QObject {
  Q_OBJECT

 private slots:
  // One case per kind of refusal, with what the box must say.
  void aRefusalIsSaidInFrench_data() {
    QTest::addColumn<ParseError>("error");
    QTest::addColumn<QString>("text");
    // The helper fixes the column order and decodes the literal as UTF-8 for all rows.
    const auto row = [](const char* name, ParseError error, const char* text) {
      QTest::newRow(name) << error << QString::fromUtf8(text);
    };
    row("empty board", Fault(ParseErrorKind::kBoardEmpty),
        "le texte du plateau est vide (0 ligne, 16 attendues)");
    // A count of 1 needs the singular "ligne"; the next row, with 15, needs the plural.
    row("one board line", Fault(ParseErrorKind::kBoardTooFewLines, 0, 0, {}, 1),
        "le texte du plateau a 1 ligne, 16 attendues");
    row("15 board lines in a file", Fault(ParseErrorKind::kBoardTooFewLines, 18, 0, {}, 15),
        "ligne 18\u00a0: le plateau a 15 lignes, 16 attendues");
    row("17 board lines", Fault(ParseErrorKind::kBoardTooManyLines),
        "le texte du plateau a plus de 16 lignes");
    row("17 board lines in a file", Fault(ParseErrorKind::kBoardTooManyLines, 19),
        "ligne 19\u00a0: le plateau a plus de 16 lignes");
    row("bad character", Fault(ParseErrorKind::kBoardCharacter, 3, 6, "e"),
        "ligne 3, colonne 6\u00a0: caract\u00e8re inattendu \u00ab\u00a0e\u00a0\u00bb (a, b, c, d "
        "ou ? attendu)");
    // The same kind as the row above, but without a position: the message speaks of the starting
    // board instead of a line and column.
    row("bad character in memory", Fault(ParseErrorKind::kBoardCharacter, 0, 0, "x"),
        "le plateau de d\u00e9part contient \u00ab\u00a0x\u00a0\u00bb (a, b, c, d ou ? attendu)");
    // The count is the length of the line, 3 for "abc".
    row("short line", Fault(ParseErrorKind::kBoardLineLength, 2, 0, "abc", 3),
        "la ligne 2 a 3 caract\u00e8res, 16 attendus");
    row("too long", Fault(ParseErrorKind::kGameFileTooLong, 0, 0, {}, 65536),
        "plus long que 65536 octets");
    // The byte 0x89 can't stand alone in UTF-8, so the message shows it as the four characters
    // \x89.
    row("not text", Fault(ParseErrorKind::kNotText, 1, 1, "\x89"),
        "ce n'est pas une partie\u00a0: ligne 1, colonne 1 contient \u00ab\u00a0\\x89\u00a0\u00bb, "
        "qui n'est pas du texte");
    row("not a game file", Fault(ParseErrorKind::kNotGameFile, 1, 0, "hello"),
        "ligne 1\u00a0: ce n'est pas une partie Plovix (\u00ab\u00a0plovix-game 1\u00a0\u00bb "
        "attendu)");
    row("unknown version", Fault(ParseErrorKind::kUnknownVersion, 1, 0, "2"),
        "ligne 1\u00a0: version \u00ab\u00a02\u00a0\u00bb du format des parties inconnue (ce "
        "programme lit la version 1)");
    row("ends before the header", Fault(ParseErrorKind::kEndsBeforeHeader, 1),
        "ligne 1\u00a0: le fichier s'arr\u00eate ici\u00a0; \u00ab\u00a0plovix-game 1\u00a0\u00bb "
        "attendu");
    row("ends before the start", Fault(ParseErrorKind::kEndsBeforeStart, 2),
        "ligne 2\u00a0: le fichier s'arr\u00eate ici\u00a0; \u00ab\u00a0start ABCD\u00a0\u00bb ou "
        "\u00ab\u00a0board\u00a0\u00bb attendu");
    // The count is the board line expected next, not the number of lines read.
    row("ends in the board", Fault(ParseErrorKind::kEndsInBoard, 5, 0, {}, 3),
        "ligne 5\u00a0: le fichier s'arr\u00eate ici\u00a0; ligne 3 sur 16 du plateau attendue");
    row("ends before the end", Fault(ParseErrorKind::kEndsBeforeEnd, 4),
        "ligne 4\u00a0: le fichier s'arr\u00eate ici\u00a0; un clic ou \u00ab\u00a0end\u00a0\u00bb "
        "attendu");
    row("bad start line", Fault(ParseErrorKind::kBadStartLine, 2, 0, "begin"),
        "ligne 2\u00a0: \u00ab\u00a0start ABCD\u00a0\u00bb ou \u00ab\u00a0board\u00a0\u00bb "
        "attendu, "
        "trouv\u00e9 \u00ab\u00a0begin\u00a0\u00bb");
    // The text is wrong in two ways: it has three letters, and x is not a colour code.
    row("bad sequence", Fault(ParseErrorKind::kBadSequence, 2, 0, "abx"),
        "ligne 2\u00a0: la s\u00e9quence de d\u00e9part \u00ab\u00a0abx\u00a0\u00bb n'est pas "
        "faite "
        "de quatre codes a, b, c ou d");
    row("refused sequence", Fault(ParseErrorKind::kRefusedSequence, 2, 0, "abcd"),
        "ligne 2\u00a0: la s\u00e9quence de d\u00e9part \u00ab\u00a0abcd\u00a0\u00bb est "
        "refus\u00e9e\u00a0: Combinaison invalide car elle provoque des clusters");
    // G is not a hexadecimal digit, so the click can't be read at all. The next row can be read,
    // but 10 in hexadecimal is 16, one past the last column or row, F.
    row("malformed click", Fault(ParseErrorKind::kMalformedClick, 4, 0, "G,0"),
        "ligne 4\u00a0: le clic \u00ab\u00a0G,0\u00a0\u00bb n'est pas C,R avec un chiffre "
        "hexad\u00e9cimal de 0 \u00e0 F chacun");
    row("click off the board", Fault(ParseErrorKind::kClickOffBoard, 4, 0, "3,10"),
        "ligne 4\u00a0: le clic \u00ab\u00a03,10\u00a0\u00bb est hors du plateau (colonne et "
        "rang\u00e9e de 0 \u00e0 F)");
    // Without a line number, the count tells which click of the game is at fault.
    row("click off the board in memory", Fault(ParseErrorKind::kClickOffBoard, 0, 0, {}, 7),
        "le clic n\u00b0\u00a07 est hors du plateau");
    row("bad line", Fault(ParseErrorKind::kBadLine, 6, 0, "clack 1,2"),
        "ligne 6\u00a0: \u00ab\u00a0click C,R\u00a0\u00bb ou \u00ab\u00a0end\u00a0\u00bb attendu, "
        "trouv\u00e9 \u00ab\u00a0clack 1,2\u00a0\u00bb");
    row("text after the end", Fault(ParseErrorKind::kTextAfterEnd, 5),
        "ligne 5\u00a0: texte inattendu apr\u00e8s \u00ab\u00a0end\u00a0\u00bb");
    row("start board mismatch", Fault(ParseErrorKind::kStartBoardMismatch),
        "le plateau de d\u00e9part n'est pas la disposition de d\u00e9part avec sa s\u00e9quence");
  }
  // The exact comparison finds a changed message. VerifyFrench then also finds an English word
  // that was written into the table itself.
  void aRefusalIsSaidInFrench() {
    QFETCH(ParseError, error);
    QFETCH(QString, text);
    const QString shown = FromStd(plovix::ui::ParseErrorText(error));
    QCOMPARE(shown, text);
    VerifyFrench(shown);
  }

  // Every kind, not only those of the table: a kind added later and left unworded falls to the
  // fallback, which the table of expected texts would not see.
  void everyKindHasFrenchWords() {
    // The loop runs by number up to kStartBoardMismatch, so a new kind is covered only if it is
    // placed before that one.
    for (int kind = 0; kind <= int(ParseErrorKind::kStartBoardMismatch); ++kind) {
      for (int line : {0, 7}) {
        const ParseError error = Fault(ParseErrorKind(kind), line, 3, "zz", 2);
        const QString shown = FromStd(plovix::ui::ParseErrorText(error));
        // "illisible" is the word that gives the fallback away, so no proper message may use it.
        QVERIFY2(!shown.contains("illisible"), qPrintable(QString::number(kind)));
        VerifyFrench(shown);
      }
    }
  }

  // The text at fault is shown escaped and cut; a path is escaped and whole.
  void userTextIsEscapedAndPathsAreWhole() {
    // One hundred letters are more than a message shows of a faulty line, so the full run must not
    // appear in it.
    const std::string long_line(100, 'x');
    const QString cut = FromStd(
        plovix::ui::ParseErrorText(Fault(ParseErrorKind::kBadLine, 3, 0, long_line + "\x1B")));
    QVERIFY2(!cut.contains(QString(long_line.c_str())), qPrintable(cut));
    QVERIFY(!cut.contains(QChar(0x1B)));
    // The path is long as well, but it must come out whole, because a shortened path would not
    // tell the user which file is meant. Its control character is still escaped.
    const std::string path = "/tmp/" + std::string(80, 'p') + "/\x1B[31m.plovix";
    const QString opened = FromStd(plovix::ui::GameFileErrorText(GameFileError{path, ENOENT, {}}));
    QCOMPARE(opened, QString::fromUtf8("Impossible d'ouvrir la partie \u00ab\u00a0/tmp/") +
                         QString(80, 'p') +
                         QString::fromUtf8("/\\x1B[31m.plovix\u00a0\u00bb\u00a0: fichier ou "
                                           "dossier introuvable"));
    VerifyFrench(opened);
  }

  // Opening, saving, a picture and a threshold box: each failure the window reports.
  void fileFailuresAreSaidInFrench_data() {
    // The messages are produced while the table is built, so the test itself only compares two
    // strings per row.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const std::string& shown, const char* text) {
      QTest::newRow(name) << FromStd(shown) << QString::fromUtf8(text);
    };
    using plovix::ui::GameFileErrorText;
    using plovix::ui::GameSaveErrorText;
    // The error number is 0 here, so the reason comes from the parse fault. In the next row the
    // number is set and the parse fault is empty.
    row("open: a parse fault",
        GameFileErrorText(GameFileError{"a.plovix", 0, Fault(ParseErrorKind::kTextAfterEnd, 4)}),
        "Impossible d'ouvrir la partie \u00ab\u00a0a.plovix\u00a0\u00bb\u00a0: ligne 4\u00a0: "
        "texte inattendu apr\u00e8s \u00ab\u00a0end\u00a0\u00bb");
    row("open: no permission", GameFileErrorText(GameFileError{"a.plovix", EACCES, {}}),
        "Impossible d'ouvrir la partie \u00ab\u00a0a.plovix\u00a0\u00bb\u00a0: permission "
        "refus\u00e9e");
    // The fields are path, kind of fault, parse fault, size and write fault. The kind decides
    // which of the last three the message uses.
    row("save: invalid",
        GameSaveErrorText(GameSaveError{"b.plovix",
                                        GameSaveFaultKind::kInvalid,
                                        Fault(ParseErrorKind::kStartBoardMismatch),
                                        0,
                                        {}}),
        "Impossible d'enregistrer la partie \u00ab\u00a0b.plovix\u00a0\u00bb\u00a0: le plateau de "
        "d\u00e9part n'est pas la disposition de d\u00e9part avec sa s\u00e9quence");
    // The 70000 comes from the error; the limit of 16384 is added by the formatter.
    row("save: too long",
        GameSaveErrorText(GameSaveError{"b.plovix", GameSaveFaultKind::kTooLong, {}, 70000, {}}),
        "Impossible d'enregistrer la partie \u00ab\u00a0b.plovix\u00a0\u00bb\u00a0: elle tient "
        "70000 octets, plus que les 16384 qu'un fichier de partie peut contenir");
    row("save: disk full",
        GameSaveErrorText(
            GameSaveError{"b.plovix", GameSaveFaultKind::kWrite, {}, 0, ReplaceFault{ENOSPC}}),
        "Impossible d'enregistrer la partie \u00ab\u00a0b.plovix\u00a0\u00bb\u00a0: le disque est "
        "plein");
    // An error number of 0 with a file kind means that the system reported no error: what stands
    // at the path is not an ordinary file, and the message says what it is.
    row("save: a folder in its place",
        GameSaveErrorText(GameSaveError{
            "b.plovix", GameSaveFaultKind::kWrite, {}, 0, ReplaceFault{0, FileKind::kFolder}}),
        "Impossible d'enregistrer la partie \u00ab\u00a0b.plovix\u00a0\u00bb\u00a0: c'est un "
        "dossier, pas un fichier ordinaire");
    row("picture: file too large",
        plovix::ui::PictureErrorText("c.svg", plovix::ui::ReplaceFaultText(ReplaceFault{EFBIG})),
        "Impossible d'enregistrer l'image \u00ab\u00a0c.svg\u00a0\u00bb\u00a0: le fichier "
        "d\u00e9passe la taille permise");
    // The position in the error counts from 0 and the message counts from 1, so 4 is shown as
    // character 5.
    row("board code: a bad character",
        plovix::ui::BoardCodeErrorText({std::nullopt, plovix::BoardCodeError::kBadCharacter, 4}),
        "Code de plateau refus\u00e9 : le caract\u00e8re 5 n'est ni une lettre ni un chiffre.");
    // The last field is the database's own English text. It must not appear in the message.
    row("records: locked",
        plovix::ui::RecordsErrorText(
            {plovix::records::RecordsFault::kLocked, "/x/records.sqlite", "database is locked"}),
        "Les records sont d\u00e9sactiv\u00e9s\u00a0: le fichier \u00ab\u00a0/x/records.sqlite"
        "\u00a0\u00bb est verrouill\u00e9 par un autre programme. La partie continue sans eux.");
    using plovix::records::RecordsFault;
    // The rows differ only in the middle of the sentence, so the fixed start and end are added
    // here. The local string may go away after the call, since row copies it into a QString.
    const auto records_row = [&](const char* name, RecordsFault fault, const char* why) {
      const std::string text =
          std::string(
              "Les records sont d\u00e9sactiv\u00e9s\u00a0: le fichier \u00ab\u00a0/x/"
              "r.sqlite\u00a0\u00bb ") +
          why + ". La partie continue sans eux.";
      row(name, plovix::ui::RecordsErrorText({fault, "/x/r.sqlite", "detail"}), text.c_str());
    };
    records_row("records: another program's database", RecordsFault::kForeign,
                "n'est pas une base de records de Plovix et reste tel quel");
    records_row("records: damaged", RecordsFault::kCorrupt,
                "est endommag\u00e9 (sa v\u00e9rification d'int\u00e9grit\u00e9 \u00e9choue) et "
                "reste tel quel");
    // The reason contains a colon of its own, so it must still read well between the file name and
    // the closing sentence.
    records_row("records: read-only, at a write", RecordsFault::kReadOnly,
                "est en lecture seule\u00a0: rien n'y est enregistr\u00e9");
    records_row("records: a device or a folder", RecordsFault::kNotAFile,
                "n'est pas un fichier ordinaire");
    records_row("records: a disk that fails", RecordsFault::kIoError,
                "n'a pas pu \u00eatre \u00e9crit ni lu par le disque (ce qu'il contenait est "
                "conserv\u00e9)");
    records_row("records: full", RecordsFault::kFull,
                "ne peut plus grandir\u00a0: le disque est plein");
    // The trailing blank is the fault, so it is kept inside the quotes, followed by the
    // non-breaking space of the closing mark.
    row("threshold box", plovix::ui::ConversionErrorText("25 "),
        "\u00ab\u00a025 \u00a0\u00bb n'est pas un nombre entier valide");
    using plovix::ui::AutosaveErrorText;
    // Builds a write failure for one step of the autosave. The step selects the sentence around
    // the cause: which game is affected and whether it can still be resumed.
    const auto kept = [](AutosaveStep step, const char* path, ReplaceFault fault) {
      return AutosaveErrorText(
          {step, GameSaveError{path, GameSaveFaultKind::kWrite, {}, 0, fault}});
    };
    row("autosave: the game in play, disk full",
        kept(AutosaveStep::kKeepCurrent, "/d/current-game.autosave", ReplaceFault{ENOSPC}),
        "La partie en cours n'a pas pu \u00eatre conserv\u00e9e dans \u00ab\u00a0/d/current-game."
        "autosave\u00a0\u00bb\u00a0: le disque est plein. Elle ne pourra pas \u00eatre reprise si "
        "le programme s'arr\u00eate.");
    // The path is the folder, not the autosave file, because creating the folder is what failed.
    row("autosave: a folder that cannot be made",
        kept(AutosaveStep::kKeepCurrent, "/d/plovix", ReplaceFault{ENOTDIR}),
        "La partie en cours n'a pas pu \u00eatre conserv\u00e9e dans \u00ab\u00a0/d/plovix"
        "\u00a0\u00bb\u00a0: une partie du chemin n'est pas un dossier. Elle ne pourra pas "
        "\u00eatre reprise si le programme s'arr\u00eate.");
    // The kept helper makes write faults only, so an oversized game is spelled out here.
    row("autosave: the game in play, too long",
        AutosaveErrorText(
            {AutosaveStep::kKeepCurrent,
             GameSaveError{
                 "/d/current-game.autosave", GameSaveFaultKind::kTooLong, {}, 17000, {}}}),
        "La partie en cours n'a pas pu \u00eatre conserv\u00e9e dans \u00ab\u00a0/d/current-game."
        "autosave\u00a0\u00bb\u00a0: elle tient 17000 octets, plus que les 16384 qu'un fichier "
        "de partie peut contenir. Elle ne pourra pas \u00eatre reprise si le programme "
        "s'arr\u00eate.");
    // The ending differs from the rows above: this game is already over for the window, so the
    // condition about the program stopping is dropped.
    row("autosave: the game left",
        kept(AutosaveStep::kKeepLast, "/d/last-game.autosave", ReplaceFault{0, FileKind::kFolder}),
        "La partie pr\u00e9c\u00e9dente n'a pas pu \u00eatre conserv\u00e9e dans \u00ab\u00a0/d/"
        "last-game.autosave\u00a0\u00bb\u00a0: c'est un dossier, pas un fichier ordinaire. Elle "
        "ne pourra pas \u00eatre reprise.");
    // For the last session's game the cause stands in brackets and no consequence follows.
    row("autosave: the last session's game",
        kept(AutosaveStep::kTakeOver, "/d/last-game.autosave", ReplaceFault{EACCES}),
        "La partie de la derni\u00e8re session n'a pas pu \u00eatre conserv\u00e9e (\u00ab\u00a0/d/"
        "last-game.autosave\u00a0\u00bb\u00a0: permission refus\u00e9e).");
    row("autosave: no pair of files left", std::string(plovix::ui::kNoAutosaveSlotText),
        "Trop de fen\u00eatres de Plovix sont ouvertes : celle-ci n'enregistre pas sa partie "
        "automatiquement, et ne pourra pas la reprendre si le programme s'arr\u00eate.");
    // Box numbers run over both groups. The first five are depth boxes, so box 8 is lines trigger
    // 8 - 5 = 3, the name that the dialog shows.
    row("settings box: a lines box", plovix::ui::SettingsBoxErrorText("x", 8),
        "\u00ab\u00a0x\u00a0\u00bb n'est pas un nombre entier valide (case \u00ab\u00a0Lines "
        "Trigger 3\u00a0\u00bb)");
  }
  // VerifyFrench ignores the quoted paths, so a file name such as "records.sqlite" can't trip it.
  void fileFailuresAreSaidInFrench() {
    QFETCH(QString, shown);
    QFETCH(QString, text);
    QCOMPARE(shown, text);
    VerifyFrench(shown);
  }

  // The system's errors a save or an open meets, and any other by its number: never the C
  // library's English.
  void systemErrorsAreSaidInFrench() {
    for (int error : {ENOENT,  EACCES,       EPERM, EROFS,  ENOSPC, EDQUOT,  EFBIG,  EISDIR,
                      ENOTDIR, ENAMETOOLONG, ELOOP, EIO,    EBUSY,  ETXTBSY, EMFILE, ENFILE,
                      ENOMEM,  EINVAL,       EXDEV, EEXIST, ENXIO,  ENODEV,  EPIPE}) {
      const QString text = FromStd(plovix::ui::SystemErrorText(error));
      // Comparing with strerror finds a number that merely passes the library's text on, even
      // where none of its words is in the English list.
      QVERIFY2(!text.isEmpty() && text != QString(std::strerror(error)), qPrintable(text));
      VerifyFrench(text);
    }
    // Error number 0 with each kind reaches the wording for things that are not ordinary files.
    for (FileKind kind : {FileKind::kFolder, FileKind::kDevice, FileKind::kFifo, FileKind::kSocket,
                          FileKind::kSpecial}) {
      VerifyFrench(FromStd(plovix::ui::ReplaceFaultText(ReplaceFault{0, kind})));
    }
  }

  // The window's real saves and pictures: a folder in the file's place, a missing folder.
  void aFailedSaveOfTheWindowIsInFrench() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Windows w;
    // A valid game is needed first. Otherwise the saves could be refused for their content, and
    // the path would not be tested.
    w.form1.game().StartFromSequence("dcba");
    w.form1.ShowNewGame();
    plovix::ui::MessageBoxRecorder boxes;
    // The target is the temporary folder itself. The next call names a folder "none" that does not
    // exist.
    QVERIFY(!w.form1.game_menu().SaveGameFile(folder.path()));
    QVERIFY(!w.form1.game_menu().SaveGameFile(folder.filePath("none/x.plovix")));
    // A path is user text: its escape sequence is shown escaped, never sent to the screen.
    QVERIFY(!w.form1.board_menu().ExportPicture(
        folder.filePath(QString::fromUtf8("none-\x1B[31m/x.svg"))));
    QCOMPARE(boxes.boxes.size(), std::size_t{3});
    // Only the end is compared, because the temporary folder's name changes with each run.
    QVERIFY2(boxes.boxes[0].text.endsWith(QString::fromUtf8("c'est un dossier, pas un fichier "
                                                            "ordinaire")),
             qPrintable(boxes.boxes[0].text));
    QVERIFY2(boxes.boxes[2].text.contains("none-\\x1B[31m/x.svg"), qPrintable(boxes.boxes[2].text));
    for (const auto& box : boxes.boxes) VerifyFrench(box.text);
  }

  // The window's real autosave, in a folder that cannot be made: the box is French, the
  // system's words included.
  void aFailedAutosaveOfTheWindowIsInFrench() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString blocker = folder.filePath("blocker");
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the autosave starts.
    QVERIFY(std::ofstream(blocker.toStdString()) << "x");
    Windows w;
    // A folder can't be created below an ordinary file, whatever rights the user has, so this also
    // fails when the tests run as root, where taking away write permission would not.
    w.form1.keeper().StartAutosave((blocker + "/plovix").toStdString());
    plovix::ui::MessageBoxRecorder boxes;
    w.form1.game().StartFromSequence("dcba");
    w.form1.ShowNewGame();
    w.form1.PlayMove(7, 15);
    // The count covers both the new game and the move, so the user must be told once and not again
    // at each step.
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text,
             QString::fromUtf8("La partie en cours n'a pas pu \u00eatre conserv\u00e9e dans "
                               "\u00ab\u00a0") +
                 blocker +
                 QString::fromUtf8("/plovix\u00a0\u00bb\u00a0: une partie du chemin n'est pas un "
                                   "dossier. Elle ne pourra pas \u00eatre reprise si le programme "
                                   "s'arr\u00eate."));
    VerifyFrench(boxes.boxes[0].text);
  }
};

// A translator installed on the application affects the whole process. QtTest runs slots in the
// order of their declaration, so the case without translations has to stay first: after the other
// one, "Look in:" could come back in French.
class QtFrenchTest : public QObject {
  Q_OBJECT

 private slots:
  // Without the translations Qt stays English and the window goes on.
  void missingTranslationsChangeNothing() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY(!plovix::ui::InstallQtFrench(*qApp, empty.path()));
    // translate() returns its source text when no translator knows it.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
  }

  // With them, Qt's file dialog (the one the window opens: not the desktop's) speaks French.
  void theFileDialogSpeaksFrench() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translations are a separate package, so their absence skips the test and does not fail
    // it.
    if (!QFile::exists(plovix::ui::QtFrenchFile(folder)))
      QSKIP("Qt's French translations (qt6-translations-l10n) are not installed");
    QVERIFY(plovix::ui::InstallQtFrench(*qApp));
    QFileDialog dialog(nullptr, "Enregistrer la partie");
    // A native dialog has no Qt child widgets, and the searches by name below would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The names are those of the widgets inside Qt's own dialog. If one is not found, the empty
    // text makes the comparison fail with a readable message instead of crashing on a null
    // pointer.
    const auto label = [&](const char* name) {
      auto* found = dialog.findChild<QLabel*>(name);
      return found != nullptr ? found->text() : QString();
    };
    QCOMPARE(label("lookInLabel"), QString("Voir dans :"));
    QCOMPARE(label("fileNameLabel"), QString("&Nom de fichier :"));
    QCOMPARE(label("fileTypeLabel"), QString("Fichiers de type :"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(buttons != nullptr);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Annuler"));
    for (const QString& text : {label("lookInLabel"), label("fileNameLabel")}) VerifyFrench(text);
  }
};

// The help text is checked from three sides: against its source file, as shown in the dialog, and
// against the shortcuts that the menus really have. The key tests send real key events to an
// active window instead of calling slots.
class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  // The program's help is its source file's section as it stands: an edit of one without the
  // other fails here (a build from a stale file too).
  void theHelpIsItsSourceFile() {
    // Checked first, so that a missing file or marker is reported as such and not as a difference
    // between two texts.
    const QString source = SourceHelp();
    QVERIFY2(!source.isEmpty(), "ui/help/regles.md has no help section");
    const std::string_view help = plovix::ui::HelpMarkdown();
    // The length is passed along, since a string_view carries its size and need not end in a null.
    QCOMPARE(QString::fromUtf8(help.data(), qsizetype(help.size())), source);
  }

  // F1 opens the help on the rules; "Aid&e" is the last menu, whatever comes after it.
  void f1ShowsTheRules() {
    Windows w;
    Activate(w.form1);
    plovix::ui::HelpDialog& help = *w.form1.help_menu().Dialog;
    // The dialog exists before it is shown, so it must be hidden now for the wait below to prove
    // that F1 opened it.
    QVERIFY(!help.isVisible());
    QTest::keyClick(&w.form1, Qt::Key_F1);
    QVERIFY2(WaitForEvent([&] { return help.isVisible(); }),
             HangMessage("F1 did not open the help").c_str());
    const QString text = help.Text->toPlainText();
    QVERIFY2(text.contains(QString::fromUtf8("Les r\u00e8gles")), qPrintable(text));
    QVERIFY(text.contains(QString::fromUtf8("quatre blocs ou plus")));
    QVERIFY(text.contains("Combinaison invalide car elle provoque des clusters"));
    QVERIFY(help.Text->isReadOnly());
    // Not being modal, the help can stay open while the user plays.
    QVERIFY(!help.isModal());
    QTest::mouseClick(help.CloseButton, Qt::LeftButton);
    QVERIFY(!help.isVisible());
    QCOMPARE(w.form1.menuBar()->actions().constLast(), w.form1.help_menu().Help1->menuAction());
    // A menu added afterwards would normally go to the end of the bar. The help menu must still be
    // last, with the new one just before it.
    QMenu* later = w.form1.menuBar()->addMenu("&Later");
    QCOMPARE(w.form1.menuBar()->actions().constLast(), w.form1.help_menu().Help1->menuAction());
    const QList<QAction*> top = w.form1.menuBar()->actions();
    QCOMPARE(top[top.size() - 2], later->menuAction());
  }

  // Every key of the window's menus is in the help's table of keys.
  void theHelpNamesEveryKeyOfTheWindow() {
    Windows w;
    const QString help = QString::fromUtf8(plovix::ui::HelpMarkdown().data());
    int keys = 0;
    // The search goes through the whole object tree, submenus included. Actions without a shortcut
    // add nothing, as the inner loop has no keys to visit.
    for (QAction* action : w.form1.findChildren<QAction*>()) {
      for (const QKeySequence& key : action->shortcuts()) {
        // The portable form is the same on each platform and in each language, so the help has to
        // spell keys that way, for example "Ctrl+N".
        const QString text = key.toString(QKeySequence::PortableText);
        // A key may fill its table cell or be the first or last of a list. The separators keep F1
        // from matching F10. A key in the middle of three would not be found, so a cell can name
        // two at most.
        QVERIFY2(help.contains("| " + text + " |") || help.contains("| " + text + ", ") ||
                     help.contains(", " + text + " |"),
                 qPrintable(text + " (" + action->objectName() + ") is not in the help"));
        ++keys;
      }
    }
    // Without this, a window with no shortcuts at all would pass.
    QVERIFY(keys > 0);
  }

  // Ctrl+N is "&Reset": the item's own action, so its slot, with the start dialog after it.
  void ctrlNIsReset() {
    Windows w;
    w.form1.game().StartFromSequence("dcba");
    w.form1.ShowNewGame();
    w.form1.PlayMove(3, 15);
    Activate(w.form1);
    // The spy watches the menu item's own action, which shows that the key goes through the item
    // and not along a separate path.
    QSignalSpy reset(w.form1.ReInit1, &QAction::triggered);
    // Set up before the key is sent, because the reset may wait inside the start dialog until that
    // is closed. Closing it without a pick leaves the template board as it is.
    ModalDriver start([&] {
      if (!w.form3.isVisible()) return false;
      w.form3.close();
      return true;
    });
    QTest::keyClick(&w.form1, Qt::Key_N, Qt::ControlModifier);
    QVERIFY2(WaitForEvent([&] { return start.done(); }),
             HangMessage("Ctrl+N did not open the start sequence dialog").c_str());
    // Exactly one trigger: the wait above would also be satisfied if the key had fired twice.
    QCOMPARE(reset.count(), 1);
    QVERIFY(w.form1.game().board() == plovix::StartTemplate);
    // The dialog was closed: the reset is a step of the game, which stays undoable.
    QVERIFY(w.form1.game_menu().Undo1->isEnabled());
  }

  // Ctrl+Q is "&Quitter": the window closes.
  void ctrlQIsQuitter() {
    Windows w;
    Activate(w.form1);
    QSignalSpy quit(w.form1.Quitter1, &QAction::triggered);
    QTest::keyClick(&w.form1, Qt::Key_Q, Qt::ControlModifier);
    // The close may arrive through the event loop after the key call has returned, so it is waited
    // for, within the guard's limit.
    QVERIFY2(WaitForEvent([&] { return !w.form1.isVisible(); }),
             HangMessage("Ctrl+Q did not close the window").c_str());
    QCOMPARE(quit.count(), 1);
  }
};

// QtFrenchTest is listed last, because the French translator it installs is application-wide and
// would also apply to tests run after it.
PLOVIX_QTEST_MAIN(new ErrorTextTest, new HelpTest, new QtFrenchTest)

#include "language_test.moc"
