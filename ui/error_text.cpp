// SPDX-License-Identifier: GPL-3.0-or-later
// One clause per kind, the line named first where there is one, as the English renderer does,
// so that the two front ends say the same thing about the same fault. Counts agree in number
// ("1 ligne", "2 lignes"): French takes the singular for 0 and 1.
#include "ui/error_text.h"

#include <cerrno>
#include <string_view>

#include "core/board.h"
#include "core/board_code.h"
#include "core/printable_text.h"
#include "game/game.h"
#include "search/beam_solver.h"
#include "search/limits.h"
#include "search/system_memory.h"

namespace plovix::ui {
namespace {

// Quoted texts are cut here: a line of a file may be as long as the file.
constexpr std::size_t kMaxQuotedCharacters = 40;

// French quotation marks, each held to its text by a no-break space.
std::string Marks(std::string_view printable) {
  // Appended, not "«" + ...: GCC 12 imagines an overlap (-Wrestrict) in a literal put before
  // a temporary string in an optimised build.
  std::string quoted = "\u00ab\u00a0";
  // `printable` goes in as it is, so both callers pass it through PrintableText first. Text taken
  // from a file or a path should reach this function only through Quote or QuotePath.
  quoted.append(printable).append("\u00a0\u00bb");
  return quoted;
}

// For file contents and for the format's own words. Only the text is limited to
// kMaxQuotedCharacters; the marks come on top of it.
std::string Quote(std::string_view text) {
  return Marks(PrintableText(text, kMaxQuotedCharacters));
}

// A path is quoted whole: cut, it could name another file.
std::string QuotePath(std::string_view path) {
  return Marks(PrintableText(path));
}

// The caller supplies both forms of the noun, so the function knows no grammar beyond the
// threshold: 1 with "octet", "octets" gives "1 octet", 2 gives "2 octets". The chosen string_view
// is copied into a std::string because operator+ does not join the two types.
std::string Count(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count < 2 ? one : many);
}

std::string LinePrefix(const ParseError& error) {
  if (error.line == 0) return "";
  return "ligne " + std::to_string(error.line) + "\u00a0: ";
}

std::string LineAndColumn(const ParseError& error) {
  return "ligne " + std::to_string(error.line) + ", colonne " + std::to_string(error.column);
}

// Feminine, to agree with "lignes". The message about a line's length counts characters and so
// writes its own "attendus".
std::string BoardLines() {
  return std::to_string(kBoardSize) + " attendues";
}

// Shared opening of the four kinds for a file that stops too soon. It ends after the semicolon,
// and the caller must add what was expected at that point.
std::string EndsHere(const ParseError& error) {
  return LinePrefix(error) + "le fichier s'arr\u00eate ici\u00a0; ";
}

}  // namespace

// Returns a bare clause, with no capital and no full stop, because GameFileErrorText and
// GameSaveReason's callers place it after a colon or inside a longer sentence. Which fields of
// `error` mean something, and what `count` counts, depends on the kind. The switch has no default,
// so a compiler that checks enum switches can point out a kind left without a text.
std::string ParseErrorText(const ParseError& error) {
  const std::string line = LinePrefix(error);
  const std::string quoted = Quote(error.text);
  const std::string sixteen = std::to_string(kBoardSize);
  switch (error.kind) {
    case ParseErrorKind::kBoardEmpty:
      return "le texte du plateau est vide (0 ligne, " + BoardLines() + ")";
    case ParseErrorKind::kBoardTooFewLines:
      if (error.line == 0)
        return "le texte du plateau a " + Count(error.count, "ligne", "lignes") + ", " +
               BoardLines();
      return line + "le plateau a " + Count(error.count, "ligne", "lignes") + ", " + BoardLines();
    case ParseErrorKind::kBoardTooManyLines:
      // Only the limit is told here; `count` is not used, so this kind does not depend on how many
      // lines there were.
      if (error.line == 0) return "le texte du plateau a plus de " + sixteen + " lignes";
      return line + "le plateau a plus de " + sixteen + " lignes";
    case ParseErrorKind::kBoardCharacter:
      // With no line there is no position to give either, so this test must come before
      // LineAndColumn, which would otherwise print "ligne 0".
      if (error.line == 0)
        return "le plateau de d\u00e9part contient " + quoted + " (a, b, c, d ou ? attendu)";
      return LineAndColumn(error) + "\u00a0: caract\u00e8re inattendu " + quoted +
             " (a, b, c, d ou ? attendu)";
    case ParseErrorKind::kBoardLineLength:
      // The line is the subject of the sentence, so LinePrefix would name it twice. `count` is the
      // length found, and kBoardSize the length wanted.
      return "la ligne " + std::to_string(error.line) + " a " +
             Count(error.count, "caract\u00e8re", "caract\u00e8res") + ", " + sixteen + " attendus";
    case ParseErrorKind::kGameFileTooLong:
      // `count` is the limit that was passed, not the length of the file.
      return "plus long que " + Count(error.count, "octet", "octets");
    case ParseErrorKind::kNotText:
      return "ce n'est pas une partie\u00a0: " + LineAndColumn(error) + " contient " + quoted +
             ", qui n'est pas du texte";
    case ParseErrorKind::kNotGameFile:
      return line + "ce n'est pas une partie Plovix (" + Quote(kGameFileHeader) + " attendu)";
    case ParseErrorKind::kUnknownVersion:
      // The version that can be read is written into the sentence, not taken from a constant; it
      // has to be edited here if the reader learns another.
      return line + "version " + quoted +
             " du format des parties inconnue (ce programme lit la version 1)";
    case ParseErrorKind::kEndsBeforeHeader:
      return EndsHere(error) + Quote(kGameFileHeader) + " attendu";
    case ParseErrorKind::kEndsBeforeStart:
      return EndsHere(error) + Quote("start ABCD") + " ou " + Quote("board") + " attendu";
    case ParseErrorKind::kEndsInBoard:
      return EndsHere(error) + "ligne " + std::to_string(error.count) + " sur " + sixteen +
             " du plateau attendue";
    case ParseErrorKind::kEndsBeforeEnd:
      return EndsHere(error) + "un clic ou " + Quote("end") + " attendu";
    case ParseErrorKind::kBadStartLine:
      return line + Quote("start ABCD") + " ou " + Quote("board") + " attendu, trouv\u00e9 " +
             quoted;
    case ParseErrorKind::kBadSequence:
      return line + "la s\u00e9quence de d\u00e9part " + quoted +
             " n'est pas faite de quatre codes a, b, c ou d";
    case ParseErrorKind::kRefusedSequence:
      return line + "la s\u00e9quence de d\u00e9part " + quoted +
             " est refus\u00e9e\u00a0: " + std::string(kRefusedSequenceText);
    case ParseErrorKind::kMalformedClick:
      return line + "le clic " + quoted +
             " n'est pas C,R avec un chiffre hexad\u00e9cimal de 0 \u00e0 F chacun";
    case ParseErrorKind::kClickOffBoard:
      // A click that comes from no file line is identified by its number, held in `count`; one
      // read from a file is quoted as written there.
      if (error.line == 0)
        return "le clic n\u00b0\u00a0" + std::to_string(error.count) + " est hors du plateau";
      return line + "le clic " + quoted +
             " est hors du plateau (colonne et rang\u00e9e de 0 \u00e0 F)";
    case ParseErrorKind::kBadLine:
      return line + Quote("click C,R") + " ou " + Quote("end") + " attendu, trouv\u00e9 " + quoted;
    case ParseErrorKind::kTextAfterEnd:
      return line + "texte inattendu apr\u00e8s " + Quote("end");
    case ParseErrorKind::kStartBoardMismatch:
      return "le plateau de d\u00e9part n'est pas la disposition de d\u00e9part avec sa "
             "s\u00e9quence";
  }
  // Still needed for the language: an enum variable can hold a value outside its names, and
  // running off the end of a function that returns a value is undefined.
  return line + "texte illisible";  // not reached: every kind is named above
}

// `system_error` is an errno value. The sentences are kept here, not asked of strerror, whose
// language follows the locale. Like ParseErrorText it returns a clause for the caller to place
// after a colon.
std::string SystemErrorText(int system_error) {
  switch (system_error) {
    case ENOENT:
      return "fichier ou dossier introuvable";
    case EACCES:
      return "permission refus\u00e9e";
    case EPERM:
      return "op\u00e9ration non permise";
    case EROFS:
      return "le disque est en lecture seule";
    case ENOSPC:
      return "le disque est plein";
    case EDQUOT:
      return "le quota de disque est atteint";
    case EFBIG:
      return "le fichier d\u00e9passe la taille permise";
    case EISDIR:
      return "c'est un dossier";
    case ENOTDIR:
      return "une partie du chemin n'est pas un dossier";
    case ENAMETOOLONG:
      return "le nom est trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EIO:
      return "erreur d'entr\u00e9e-sortie";
    case EBUSY:
      return "le fichier ou le p\u00e9riph\u00e9rique est occup\u00e9";
    case ETXTBSY:
      return "le fichier est en cours d'ex\u00e9cution";
    // EMFILE is the limit of this process and ENFILE that of the whole system; the user is told
    // the same for both.
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case ENOMEM:
      return "pas assez de m\u00e9moire";
    case EINVAL:
      return "argument invalide";
    case EXDEV:
      return "lien entre deux syst\u00e8mes de fichiers";
    case EEXIST:
      return "le fichier existe d\u00e9j\u00e0";
    case ENXIO:
      return "p\u00e9riph\u00e9rique introuvable";
    case ENODEV:
      return "aucun p\u00e9riph\u00e9rique de ce type";
    default:
      break;
  }
  // The number is kept so that an error without a sentence of its own can still be identified.
  return "erreur du syst\u00e8me n\u00b0\u00a0" + std::to_string(system_error);
}

// A system error takes precedence; `in_place` is read only when there is none, and then tells what
// stands at the path instead of an ordinary file. The starting value of `kind` serves kSpecial and
// whatever the switch does not name.
std::string ReplaceFaultText(const ReplaceFault& fault) {
  if (fault.system_error != 0) return SystemErrorText(fault.system_error);
  std::string_view kind = "un fichier sp\u00e9cial";
  switch (fault.in_place) {
    case FileKind::kFolder:
      kind = "un dossier";
      break;
    case FileKind::kDevice:
      kind = "un p\u00e9riph\u00e9rique";
      break;
    case FileKind::kFifo:
      kind = "un tube nomm\u00e9";
      break;
    case FileKind::kSocket:
      kind = "une prise r\u00e9seau (socket)";
      break;
    case FileKind::kSpecial:
      break;
  }
  return "c'est " + std::string(kind) + ", pas un fichier ordinaire";
}

// `fault` is read only when `system_error` is 0: either the system failed on the file, or its
// contents could not be read as a game.
std::string GameFileErrorText(const GameFileError& error) {
  const std::string name = "Impossible d'ouvrir la partie " + QuotePath(error.path) + "\u00a0: ";
  if (error.system_error != 0) return name + SystemErrorText(error.system_error);
  return name + ParseErrorText(error.fault);
}

namespace {

// Why a game was not saved, without the file's name.
std::string GameSaveReason(const GameSaveError& error) {
  // "Elle" in the kTooLong text stands for "la partie", so any sentence that takes this reason
  // must have the game as its feminine noun, as both callers do. kWrite leaves the switch for the
  // common return below.
  switch (error.kind) {
    case GameSaveFaultKind::kInvalid:
      return ParseErrorText(error.invalid);
    case GameSaveFaultKind::kTooLong:
      return "elle tient " + std::to_string(error.bytes) + " octets, plus que les " +
             std::to_string(kMaxGameFileBytes) + " qu'un fichier de partie peut contenir";
    case GameSaveFaultKind::kWrite:
      break;
  }
  return ReplaceFaultText(error.write);
}

}  // namespace

std::string GameSaveErrorText(const GameSaveError& error) {
  return "Impossible d'enregistrer la partie " + QuotePath(error.path) +
         "\u00a0: " + GameSaveReason(error);
}

// Gives whole sentences with their full stop, unlike the clauses above, since each also says what
// the failure means for the user. `where` is built first because all three steps contain the path
// and the reason, in brackets or after "dans".
std::string AutosaveErrorText(const AutosaveError& error) {
  const std::string where = QuotePath(error.fault.path) + "\u00a0: " + GameSaveReason(error.fault);
  switch (error.step) {
    case AutosaveStep::kTakeOver:
      return "La partie de la derni\u00e8re session n'a pas pu \u00eatre conserv\u00e9e (" + where +
             ").";
    case AutosaveStep::kKeepLast:
      return "La partie pr\u00e9c\u00e9dente n'a pas pu \u00eatre conserv\u00e9e dans " + where +
             ". Elle ne pourra pas \u00eatre reprise.";
    case AutosaveStep::kKeepCurrent:
      break;
  }
  return "La partie en cours n'a pas pu \u00eatre conserv\u00e9e dans " + where +
         ". Elle ne pourra pas \u00eatre reprise si le programme s'arr\u00eate.";
}

std::string BoardCodeErrorText(const DecodedBoard& decoded) {
  // `position` counts from 0 and the message from 1: position 4 is "le caractère 5". Only
  // kBadCharacter uses it.
  const std::string at = std::to_string(decoded.position + 1);
  switch (decoded.error) {
    // No sentence exists for a code without an error; it would get the general refusal at the end,
    // so call this only after a failed decoding.
    case BoardCodeError::kNone:
      break;
    case BoardCodeError::kNoText:
      return "Le code est vide.";
    case BoardCodeError::kBadCharacter:
      return "Code de plateau refus\u00e9 : le caract\u00e8re " + at +
             " n'est ni une lettre ni un chiffre.";
    case BoardCodeError::kWrongVersion:
      return "Code de plateau refus\u00e9 : il ne commence pas par \"" +
             std::string(kBoardCodePrefix) + "\".";
    case BoardCodeError::kTruncated:
      return "Code de plateau refus\u00e9 : il est tronqu\u00e9 (un code a " +
             std::to_string(kBoardCodeLength) + " caract\u00e8res).";
    case BoardCodeError::kTooLong:
      return "Code de plateau refus\u00e9 : il est trop long (un code a " +
             std::to_string(kBoardCodeLength) + " caract\u00e8res).";
    case BoardCodeError::kBadChecksum:
      return "Code de plateau refus\u00e9 : la somme de contr\u00f4le ne correspond pas (un "
             "caract\u00e8re chang\u00e9 ou invers\u00e9).";
  }
  return "Code de plateau refus\u00e9.";
}

std::string RecordsErrorText(const records::RecordsError& error) {
  using records::RecordsFault;
  // Each value is a predicate that starts with its verb, as its subject, "le fichier" and the
  // path, is supplied by the return below. The views point at string literals, which live as long
  // as the program.
  std::string_view why = "ne peut pas \u00eatre ouvert";
  switch (error.fault) {
    case RecordsFault::kLocked:
      why = "est verrouill\u00e9 par un autre programme";
      break;
    case RecordsFault::kReadOnly:
      why = "est en lecture seule\u00a0: rien n'y est enregistr\u00e9";
      break;
    case RecordsFault::kFull:
      why = "ne peut plus grandir\u00a0: le disque est plein";
      break;
    case RecordsFault::kCorrupt:
      why =
          "est endommag\u00e9 (sa v\u00e9rification d'int\u00e9grit\u00e9 \u00e9choue) et reste "
          "tel "
          "quel";
      break;
    case RecordsFault::kForeign:
      why = "n'est pas une base de records de Plovix et reste tel quel";
      break;
    case RecordsFault::kNotAFile:
      why = "n'est pas un fichier ordinaire";
      break;
    case RecordsFault::kIoError:
      why =
          "n'a pas pu \u00eatre \u00e9crit ni lu par le disque (ce qu'il contenait est "
          "conserv\u00e9)";
      break;
    case RecordsFault::kNotFound:
      why = "n'existe pas";
      break;
    case RecordsFault::kNewerSchema:
      why = "vient d'une version plus r\u00e9cente de Plovix";
      break;
    // Faults not named above keep the starting text. Because of this default the compiler will not
    // report a new RecordsFault that lacks a sentence.
    default:
      break;
  }
  return "Les records sont d\u00e9sactiv\u00e9s\u00a0: le fichier " + QuotePath(error.path) + " " +
         std::string(why) + ". La partie continue sans eux.";
}

// QuotePath is used although `text` is no path: the value is shown whole, not cut as Quote would.
// There is no full stop, so that SettingsBoxErrorText can add the box after it.
std::string ConversionErrorText(std::string_view text) {
  return QuotePath(text) + " n'est pas un nombre entier valide";
}

// `reason` is inserted as given, without marks or PrintableText, so it must arrive as a finished
// clause.
std::string PictureErrorText(std::string_view path, std::string_view reason) {
  return "Impossible d'enregistrer l'image " + QuotePath(path) + "\u00a0: " + std::string(reason);
}

namespace {

std::string Threads(unsigned threads) {
  return threads == 1 ? "1 fil" : std::to_string(threads) + " fils";
}

// What the memory fit measured: "la limite d'espace d'adressage (ulimit -v) laisse 466 Mio
// pour 15 fils".
std::string Measured(const MemoryBound& bound, unsigned threads) {
  // The shift divides by 1,048,576 and drops the rest, so the memory available is rounded down:
  // 1,572,864 bytes show as "1 Mio".
  const std::string mib = std::to_string(bound.bytes >> 20) + " Mio";
  switch (bound.source) {
    case MemorySource::kSystem:
      return "la m\u00e9moire disponible du syst\u00e8me est de " + mib + " pour " +
             Threads(threads);
    case MemorySource::kAddressSpace:
      return "la limite d'espace d'adressage (ulimit -v) laisse " + mib + " pour " +
             Threads(threads);
    case MemorySource::kCgroup:
      return "la limite de m\u00e9moire du cgroup laisse " + mib + " pour " + Threads(threads);
  }
  return {};
}

// How to give the search more memory.
std::string RaiseText(MemorySource source) {
  // A complete sentence, since BestLineRefusalText puts it after a full stop of its own.
  switch (source) {
    case MemorySource::kSystem:
      return "Fermez d'autres programmes et r\u00e9essayez.";
    case MemorySource::kAddressSpace:
      return "Relevez la limite (ulimit -v) et r\u00e9essayez.";
    case MemorySource::kCgroup:
      return "Relevez la limite de m\u00e9moire du cgroup et r\u00e9essayez.";
  }
  return {};
}

}  // namespace

std::string BestLineMemoryText(const BeamFit& fit) {
  // An empty result means that there is nothing to tell: no measurement, or one that changed
  // neither the widths nor the threads. The test also guards the dereference of `measured` at the
  // end.
  if (!fit.measured || (!fit.narrowed && !fit.threads_lowered)) return {};
  std::string changes;
  if (fit.threads_lowered)
    changes = "fils de recherche r\u00e9duits \u00e0 " + std::to_string(fit.threads);
  if (fit.narrowed) {
    // The separator appears only when the thread clause came before it. One side must be a
    // std::string, because two character pointers cannot be added.
    changes += (changes.empty() ? "" : ", ") + std::string("largeurs r\u00e9duites \u00e0 ") +
               std::to_string(fit.options.width) + " / " +
               std::to_string(fit.options.restart_width);
  }
  return "M\u00e9moire : " + Measured(*fit.measured, fit.threads) + " ; " + changes;
}

std::string BestLineRefusalText(const BestLineRefusal& refusal) {
  switch (refusal.reason) {
    case BestLineRefusal::Reason::kBoardNotPackable:
      return "Le plateau contient d'autres codes que a .. d.";
    case BestLineRefusal::Reason::kMemoryTooSmall: {
      // The need is rounded up to whole Mio, while Measured rounds down. A need of 1,572,864 bytes
      // thus shows as 2 Mio against an available 1 Mio, and a need above what is available never
      // looks smaller than it.
      const BeamFit& fit = refusal.memory;
      std::string text =
          "Pas assez de m\u00e9moire pour chercher la meilleure solution : il faut " +
          std::to_string((fit.need_bytes + (1u << 20) - 1) >> 20) + " Mio (largeur " +
          std::to_string(LargestBeamWidth(fit.options)) + ", " + Threads(fit.threads) + ")";
      if (fit.measured) text += ", mais " + Measured(*fit.measured, fit.threads);
      // Without a measurement no limit is known to blame, so the advice falls back to the system's
      // memory: close other programs.
      return text + ". " + RaiseText(fit.measured ? fit.measured->source : MemorySource::kSystem);
    }
    // Threads that could not be had are reported with the same text as memory that ran out.
    case BestLineRefusal::Reason::kOutOfMemory:
    case BestLineRefusal::Reason::kNoThreads:
      break;
  }
  return std::string(kBestLineOutOfMemoryText);
}

std::string SettingsBoxCaption(int number) {
  // The rows' captions and the numbers over the boxes, as the dialog shows them.
  const bool depth = number <= kDepthLevels;
  const int column = depth ? number : number - kDepthLevels;
  return std::string(depth ? "Depth Trigger " : "Lines Trigger ") + std::to_string(column);
}

// The caption is quoted as the dialog shows it, so the user can find the box: "12x" in the first
// box of the second row ends with "(case « Lines Trigger 1 »)".
std::string SettingsBoxErrorText(std::string_view text, int number) {
  return ConversionErrorText(text) + " (case " + QuotePath(SettingsBoxCaption(number)) + ")";
}

}  // namespace plovix::ui
