/*
 * Turns the argument list into one of four outcomes: complete options, a help request, a version
 * request or a usage error with a French message. ParseCommandLine goes through the arguments
 * once, from left to right, and hands each to the positional branch, to ApplyValued or to the
 * switch table of ApplySwitch. Flags lives beside the options during that pass and remembers which
 * option claimed each exclusive group. The first error ends the parse; whether something required
 * is lacking is judged only after the last argument, since the order is free.
 */
#include "tool_options.h"

#include <cstddef>
#include <string_view>

#include "nimbal_version.h"
#include "unzip32.h"

namespace nimbal_unzip {
namespace {

// Options that are mutually exclusive share a group; the first one given
// fixes the group's value.
struct Flags {
  // An empty view means that no option of the group has been given. The views point into the
  // caller's argument strings, which outlive the parse.
  std::wstring_view newer;
  std::wstring_view overwrite;
  std::wstring_view verbosity;
  std::wstring_view mode;
};

// Giving the same option twice is accepted; only a different one of the same group is an error.
// After --newer, a second --newer passes, while --only-newer returns the message naming both.
std::optional<UsageError> SetExclusive(std::wstring_view& group, std::wstring_view option) {
  if (!group.empty() && group != option) {
    return UsageError{L"les options " + std::wstring(group) + L" et " + std::wstring(option) +
                      L" s'excluent"};
  }
  group = option;
  return std::nullopt;
}

// Applies one switch without a value; false when `option` is not one.
bool ApplySwitch(std::wstring_view option, ToolOptions& options, Flags& flags,
                 std::optional<UsageError>& error) {
  struct Row {
    std::wstring_view name;
    // Points to the Flags member that holds the row's group, or is null for a switch that combines
    // with all others.
    std::wstring_view Flags::*group;
    void (*apply)(ToolOptions&);
  };
  // --names also turns on list, so code that asks only about listing need not know it. As both sit
  // in the mode group, giving --list and --names together is refused, as is either with --test.
  static constexpr Row kRows[] = {
      {L"--list", &Flags::mode, [](ToolOptions& o) { o.list = true; }},
      {L"--names", &Flags::mode, [](ToolOptions& o) { o.list = o.names_only = true; }},
      {L"--test", &Flags::mode, [](ToolOptions& o) { o.test = true; }},
      {L"--flat", nullptr, [](ToolOptions& o) { o.flat = true; }},
      {L"--newer", &Flags::newer, [](ToolOptions& o) { o.newer = NewerMode::kNewer; }},
      {L"--only-newer", &Flags::newer, [](ToolOptions& o) { o.newer = NewerMode::kOnlyNewer; }},
      {L"--no-overwrite", &Flags::overwrite,
       [](ToolOptions& o) { o.overwrite = OverwriteMode::kNever; }},
      {L"--ask", &Flags::overwrite, [](ToolOptions& o) { o.overwrite = OverwriteMode::kAsk; }},
      {L"--ignore-case", nullptr, [](ToolOptions& o) { o.ignore_case = true; }},
      {L"--comment", nullptr, [](ToolOptions& o) { o.comment = true; }},
      {L"--quiet", &Flags::verbosity, [](ToolOptions& o) { o.verbosity = Verbosity::kQuiet; }},
      {L"--verbose", &Flags::verbosity, [](ToolOptions& o) { o.verbosity = Verbosity::kVerbose; }},
  };
  for (const Row& row : kRows) {
    if (row.name != option) continue;
    // A conflict is reported through `error` while the function still returns true: the option is
    // known, and false would make the caller call it unknown. The row is applied even then, which
    // does not matter because the caller drops the options on an error.
    if (row.group != nullptr) error = SetExclusive(flags.*row.group, option);
    row.apply(options);
    return true;
  }
  return false;
}

std::optional<UsageError> AddPattern(std::vector<std::wstring>& list, std::wstring_view option,
                                     const std::wstring& pattern) {
  // Tested before the pattern is added, so a list never grows past the number of names the
  // library's record is meant to hold. Includes and excludes are counted separately.
  if (list.size() >= UNZIP_NAME_LIST_LENGTH) {
    return UsageError{L"au plus " + std::to_wstring(UNZIP_NAME_LIST_LENGTH) + L" motifs pour " +
                      std::wstring(option)};
  }
  list.push_back(pattern);
  return std::nullopt;
}

// Applies an option that takes a value; false when `option` is not one.
bool ApplyValued(std::wstring_view option, const std::wstring& value, ToolOptions& options,
                 std::optional<UsageError>& error) {
  // A repeated -d or --password-file replaces the earlier value, whereas --include and --exclude
  // add to their lists.
  if (option == L"-d") {
    options.destination = value;
  } else if (option == L"--password-file") {
    options.password_file = value;
  } else if (option == L"--include") {
    error = AddPattern(options.include, option, value);
  } else if (option == L"--exclude") {
    error = AddPattern(options.exclude, option, value);
  } else {
    return false;
  }
  return true;
}

// Must name the same options as ApplyValued, whose result ParseCommandLine ignores: an option
// added only here would swallow its value without effect, and one added only there would be
// reported as unknown.
bool TakesValue(std::wstring_view option) {
  return option == L"-d" || option == L"--password-file" || option == L"--include" ||
         option == L"--exclude";
}

// The folder is required only when files are to be written, so --list, --names and --test do
// without it. An empty value after -d counts as no folder.
std::optional<UsageError> CheckComplete(const ToolOptions& options) {
  if (options.archive.empty()) return UsageError{L"archive manquante"};
  const bool writes = !options.list && !options.test;
  if (writes && options.destination.empty()) return UsageError{L"dossier manquant (-d DOSSIER)"};
  return std::nullopt;
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::wstring>& arguments) {
  ToolOptions options;
  Flags flags;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    std::optional<UsageError> error;
    // The empty test must precede argument[0]. A lone dash is taken as an archive name, not as an
    // option. An empty argument lands here too: as the first name it leaves the archive empty, and
    // CheckComplete then reports it missing.
    if (options_ended || argument.empty() || argument[0] != '-' || argument == L"-") {
      // Two archives mostly come from a shell that expanded a pattern.
      if (!options.archive.empty())
        return UsageError{L"une seule archive : " + argument +
                          L" (pour plusieurs archives, mettez le motif entre guillemets : "
                          L"'dossier/*.zip')"};
      options.archive = argument;
    } else if (argument == L"--") {
      // Everything after this is a name, so an archive called -x.zip can be given as `-- -x.zip`.
      options_ended = true;
    } else if (argument == L"--help" || argument == L"-h") {
      // Returned at once, without CheckComplete, so --help works with no archive and whatever
      // follows it is not looked at. An error in an earlier argument still comes first.
      return HelpRequest{};
    } else if (argument == L"--version") {
      return VersionRequest{};
    } else if (TakesValue(argument)) {
      if (i + 1 >= arguments.size()) return UsageError{L"valeur manquante après " + argument};
      // The next argument is taken as the value whatever it looks like: `-d --list` names a folder
      // called --list. The increment keeps the loop from reading it a second time.
      ApplyValued(argument, arguments[++i], options, error);
    } else if (!ApplySwitch(argument, options, flags, error)) {
      return UsageError{L"option inconnue : " + argument};
    }
    if (error) return *error;
  }
  if (auto error = CheckComplete(options)) return *error;
  return options;
}

// Written by hand, not generated from kRows or TakesValue: a new option must be added here as
// well, and so must a new exit code. The adjacent literals join into a single string, so each line
// needs its own line end.
std::wstring HelpText() {
  return L"Usage : nimbal-unzip ARCHIVE -d DOSSIER [options]\n"
         L"Extrait ARCHIVE dans DOSSIER : tout ou rien. Un motif entre guillemets\n"
         L"('mises-a-jour/*.zip') désigne plusieurs archives, extraites ensemble.\n"
         L"Par défaut, les fichiers existants sont remplacés (voir --no-overwrite, --ask).\n"
         L"\n"
         L"  -d DOSSIER             dossier de destination (inutile avec --list ou --test)\n"
         L"  --password-file FICHIER  mot de passe lu dans la première ligne de FICHIER\n"
         L"  --list                 liste les entrées sans rien écrire\n"
         L"  --names                liste les seuls noms, un par ligne (pour les scripts)\n"
         L"  --test                 vérifie les entrées sans rien écrire\n"
         L"  --flat                 ignore les dossiers de l'archive\n"
         L"  --newer                seulement les fichiers absents ou plus anciens\n"
         L"  --only-newer           seulement les fichiers présents et plus anciens\n"
         L"  --no-overwrite         ne remplace aucun fichier existant\n"
         L"  --ask                  demande avant de remplacer un fichier\n"
         L"  --include MOTIF        ne prend que les noms qui correspondent (*, ?, [...])\n"
         L"  --exclude MOTIF        laisse les noms qui correspondent\n"
         L"  --ignore-case          motifs sans distinction de casse\n"
         L"  --comment              affiche le commentaire de l'archive\n"
         L"  --quiet                n'affiche que les erreurs\n"
         L"  --verbose              une ligne par entrée, la raison d'un décodage échoué\n"
         L"  --help                 affiche cette aide\n"
         L"  --version              affiche la version\n"
         L"\n"
         L"Sans --password-file, le mot de passe est demandé sur le terminal ;\n"
         L"sans terminal, les entrées chiffrées échouent.\n"
         L"Ctrl-C arrête l'extraction et laisse le dossier tel qu'il était (code 19) ;\n"
         L"un second Ctrl-C quitte aussitôt : la prochaine extraction dans ce dossier\n"
         L"finit alors le nettoyage.\n"
         L"Les résultats vont sur la sortie standard, les erreurs sur la sortie d'erreur.\n"
         L"\n"
         L"Codes de sortie :\n"
         L"   0  tout ce qui était demandé a été fait\n"
         L"   2  usage incorrect\n"
         L"   3  bibliothèque introuvable ou inutilisable\n"
         L"   4  fichier de mot de passe illisible\n"
         L"   5  erreur interne de l'outil\n"
         L"   6  aucune entrée ne correspond à --include / --exclude\n"
         L"  10  appel incorrect de la bibliothèque\n"
         L"  11  archive absente ou illisible\n"
         L"  12  pas une archive ZIP, archive incomplète ou endommagée\n"
         L"  13  méthode de compression ou chiffrement non pris en charge\n"
         L"  14  mot de passe incorrect, absent ou refusé\n"
         L"  15  CRC-32 ou taille incorrects\n"
         L"  16  entrée refusée pour son nom ou sa nature (chemin hors du dossier, ...)\n"
         L"  17  erreur d'écriture (disque plein, accès refusé, nom trop long, ...)\n"
         L"  18  un fichier à remplacer est en cours d'utilisation\n"
         L"  19  interrompu (Ctrl-C) : rien n'a été modifié\n"
         L"  20  erreur interne de la bibliothèque\n"
         L"En cas d'échec, le dossier de destination reste tel qu'il était.\n";
}

// NIMBAL_VERSION_TEXT has to expand to a string literal, because it is joined with its neighbours
// at compile time; without a prefix of its own it becomes wide like them.
std::wstring VersionText() { return L"nimbal-unzip " NIMBAL_VERSION_TEXT L"\n"; }

}  // namespace nimbal_unzip
