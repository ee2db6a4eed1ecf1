// The real installer and the real library, run from a temporary
// installation folder with no terminal on standard input: what it prints,
// what it extracts, and whether it starts the main application.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "unzip32.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What showing the banner prints on a terminal. It comes before any box, and a blank command line
// prints not even this.
constexpr char kBanner[] = "*** Mise-à-jour du Nimbal ***\n";
// A box on the terminal is its title in brackets, the kind of icon in parentheses, then the text.
// A box without an icon has the title alone.
constexpr char kErrorBox[] =
    "[Tools Ostrel Animateur] (erreur)\n"
    "La décompression de la mise-à-pour a échoué.\n";
constexpr char kClosingBox[] =
    "[Tools Ostrel Animateur] (information)\n"
    "Veuillez vous assurer que le Nimbal est fermé avant d'installer la mise-à-jour.\n";

// Single quotes keep blanks, wildcards and double quotes from the shell. The path must not hold a
// single quote itself, as that would end the quoting.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A file that is missing or cannot be opened reads as empty text, without an exception. Expected
// contents are therefore never empty in these tests, so a lost file shows up as a difference.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Each test gets a fresh folder with the installation in a subfolder. Archives are put beside the
// installation, not in it, so that changes inside and outside can be told apart.
class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
    std::string name = (fs::temp_directory_path() / "nimbal-run-XXXXXX").string();
    root_ = mkdtemp(name.data());
    install_ = root_ / "installation";
    fs::create_directory(install_);
    // Installer and library are copied in, because the installer works on the folder it runs from:
    // that is where it extracts to and where it looks for the main application.
    fs::copy_file(NIMBAL_INSTALLER_FILE, install_ / "Tarvo_Nimbal_Unzip");
    fs::copy_file(NIMBAL_LIBRARY_FILE, install_ / "libunzip32.so");
    // A shell script plays the main application and writes down the number of its arguments. It
    // writes to another name first and then renames, so once "started" exists its content is
    // complete.
    std::ofstream(install_ / "Tarvo_Nimbal.exe")
        << "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started.tmp\"\n"
           "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n";
    // Without the execute permission the script could not be started.
    fs::permissions(install_ / "Tarvo_Nimbal.exe", fs::perms::owner_all);
    // The old content that an update replaces; finding it after a run shows that the installation
    // was left as it was.
    std::ofstream(install_ / "a.txt") << "old\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // An archive made by Python's zipfile: name -> content pairs.
  fs::path MakeArchive(const std::string& file_name, const std::string& entries) {
    const fs::path archive = root_ / file_name;
    // The entries are the text of a Python list and land inside a single-quoted shell word, so
    // they must use double quotes only. The archive's path is passed as an argument, not pasted
    // into the Python code.
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, text in " +
        entries + ": z.writestr(name, text)' " + Quoted(archive);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return archive;
  }

  // Runs the installer with `arguments` (already quoted for the shell).
  std::string RunInstaller(const std::string& arguments) {
    // Standard input is empty and the error output joins the normal one, so the caller sees all
    // text in one string.
    const std::string command =
        Quoted(install_ / "Tarvo_Nimbal_Unzip") + " " + arguments + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads up to the end before pclose, which waits for the shell: an installer facing a full
    // pipe would otherwise never finish.
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, read);
    const int status = pclose(pipe);
    // An end by signal gives -1, which is none of the expected exit codes.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
  }

  // Runs the installer with exactly these arguments, no shell between.
  std::string RunInstallerWith(const std::vector<std::string>& arguments) {
    const std::string program = (install_ / "Tarvo_Nimbal_Unzip").string();
    // argv holds bare pointers into program and the caller's arguments, so both must stay
    // unchanged until the spawn is done. The casts are needed only because posix_spawn takes char*
    // without const.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int output_pipe[2];
    if (pipe(output_pipe) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Both outputs go to the same pipe, so their text arrives in the order in which it was
    // written.
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output_pipe[0]);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end has to be closed before reading: as long as it is open, read
    // would wait for more instead of reporting the end.
    close(output_pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(output_pipe[0], buffer, sizeof buffer)) > 0;)
      output.append(buffer, static_cast<size_t>(got));
    close(output_pipe[0]);
    EXPECT_EQ(spawned, 0);
    // Stays -1 when nothing was spawned. WIFEXITED does not take that for a normal end, so
    // exit_code_ becomes -1 as well.
    int status = -1;
    if (spawned == 0) waitpid(child, &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
  }

  // The main application runs on its own: give it a moment to record its
  // start. It is started before the installer ends, if at all, so a short
  // wait is enough to tell that it was not.
  bool MainApplicationStarted(int tries = 100) {
    // Looks every 50 ms: the default of 100 tries waits up to 5 seconds, 10 tries about half a
    // second. A start is noticed at the next look, so only the negative answer costs the full
    // time.
    for (int round = 0; round < tries; ++round) {
      if (fs::exists(install_ / "started")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path root_;
  fs::path install_;
  int exit_code_ = -1;  // of the last run
};

TEST_F(TerminalRun, ExtractsReportsAndStartsTheMainApplication) {
  const fs::path archive =
      MakeArchive("mise à jour.zip", "[(\"a.txt\", \"new\\n\"), (\"données/b.txt\", \"b\\n\")]");
  // Two arguments joined by one space make the path with its space.
  const std::string output =
      RunInstaller(Quoted(root_ / "mise") + " " + Quoted(fs::path("à jour.zip")));

  // The whole output is compared, so a box too many, such as one with a library message, fails the
  // test too.
  EXPECT_EQ(output, std::string(kBanner) + kClosingBox +
                        "[Tools Ostrel Animateur] (information)\n"
                        "La mise-à-jour est en place. Le Nimbal va être relancé.\n\n"
                        "Nombre de fichiers extraits: 2\n");
  EXPECT_EQ(ReadFile(install_ / "a.txt"), "new\n");
  EXPECT_EQ(ReadFile(install_ / "données" / "b.txt"), "b\n");
  ASSERT_TRUE(MainApplicationStarted());
  // The script saw no arguments: the archive's path is not handed on to the main application.
  EXPECT_EQ(ReadFile(install_ / "started"), "0\n");
  // The installer leaves the archive where it was after a success.
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_EQ(exit_code_, 0);
}

// The box names the path as given, and the request to close the application does not appear, as
// there is nothing to install.
TEST_F(TerminalRun, MissingArchiveIsReported) {
  const std::string missing = (root_ / "absent.zip").string();
  EXPECT_EQ(RunInstaller(Quoted(missing)), std::string(kBanner) +
                                               "[Tools Ostrel Animateur] (information)\n"
                                               "Fichier à dézipper non trouvé:\n\n" +
                                               missing + "\n");
  EXPECT_EQ(exit_code_, 3);
  EXPECT_FALSE(MainApplicationStarted(10));
}

TEST_F(TerminalRun, DamagedArchiveShowsTheLibraryMessageThenTheFailureBox) {
  const fs::path archive = root_ / "damaged.zip";
  std::ofstream(archive) << "this is no archive";
  const std::string output = RunInstaller(Quoted(archive));

  const std::string library_box = "[Tarvo_Nimbal_Unzip]\n";
  const std::string failure_box =
      "[Tools Ostrel Animateur] (information)\n"
      "La mise-à-jour a échoué. Veuillez dézipper manuellement le "
      "fichier suivant:\n\n" +
      archive.string() + "\n\nDans le dossier: " + install_.string() + "/\n";
  // rfind with position 0 can only match at the very start, so this asks whether the output begins
  // with these boxes. The library's own wording after its title is left open.
  EXPECT_EQ(output.rfind(std::string(kBanner) + kClosingBox + library_box, 0), 0u) << output;
  EXPECT_THAT(output, HasSubstr(failure_box));
  // From the last place where the box occurs, exactly its own length must remain, so nothing
  // follows it.
  EXPECT_EQ(output.size() - output.rfind(failure_box), failure_box.size()) << "failure box last";
  EXPECT_EQ(ReadFile(install_ / "a.txt"), "old\n");
  // For a failed extraction the library's error code is the exit status itself.
  EXPECT_EQ(exit_code_, UNZIP_ERROR_FORMAT);
  EXPECT_FALSE(MainApplicationStarted(10));
}

// The extraction succeeds and is reported with its count before the start fails. The exit status
// is then 1, although the files are in place.
TEST_F(TerminalRun, MissingMainApplicationAfterSuccessShowsTheErrorBox) {
  fs::remove(install_ / "Tarvo_Nimbal.exe");
  const fs::path archive = MakeArchive("u.zip", "[(\"a.txt\", \"new\\n\")]");
  EXPECT_THAT(RunInstaller(Quoted(archive)),
              HasSubstr("Nombre de fichiers extraits: 1\n"
                        "[Tools Ostrel Animateur] (erreur)\n"
                        "La décompression de la mise-à-pour a échoué.\n"));
  EXPECT_EQ(exit_code_, 1);
}

TEST_F(TerminalRun, NoArgumentsEndsSilently) {
  EXPECT_EQ(RunInstaller(""), "");
  EXPECT_EQ(exit_code_, 2);
}

// The whole command line is the archive's path: "--help" is a name like
// any other, looked for and reported missing.
TEST_F(TerminalRun, HelpIsAnArchiveNameLikeAnyOther) {
  EXPECT_THAT(RunInstaller("--help"), HasSubstr("Fichier à dézipper non trouvé:\n\n--help\n"));
  EXPECT_EQ(exit_code_, 3);
}

// Every file and folder under `root` with its content, the installation's
// own files left out.
std::map<std::string, std::string> Tree(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Leaves out only what lies directly in `skip`. A file deeper down, in a folder made inside
    // the installation, still appears in the map and so counts as a change.
    if (entry.path().parent_path() == skip) continue;
    // Folders are entered too, with a fixed text in place of content, so a new empty folder is
    // noticed.
    tree[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
  }
  return tree;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  // Puts one blank between arguments, as the installer does with its command line: "更新" and
  // "😀.zip" become "更新 😀.zip".
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return text;
}

// Each value stands for one full output and one exit status. kErrorBox is a failure before any
// extraction, so no closing request is expected with it.
enum class Outcome { kSilent, kNotFound, kErrorBox, kUpdated };

struct HostileCommandLine {
  const char* what;
  std::vector<std::string> arguments;
  Outcome outcome;
  std::string extracted = "old\n";  // a.txt afterwards
  int extracted_count = 1;
  // Has to stay below arguments: members are initialised in order of declaration, and this default
  // reads the one above. A row sets it only where the path is shown differently from how it was
  // given.
  std::string shown_path = Joined(arguments);
};

// Whatever the command line, the run ends with the outcome it defines, and
// nothing but the installation's a.txt is ever written.
TEST_F(TerminalRun, HostileCommandLines) {
  const std::string root = root_.string();
  // The names are chosen for the patterns below. "ma?.zip" fits maj.zip alone, since ma"j.zip has
  // two characters after "ma". "ma*.zip" fits both, but not the name with a blank after ".zip". As
  // the quote sorts before "j", maj.zip is extracted last and a.txt ends as "plain".
  MakeArchive("maj.zip", "[(\"a.txt\", \"plain\\n\")]");
  MakeArchive("maj.zip ", "[(\"a.txt\", \"trailing blank\\n\")]");
  MakeArchive("ma\"j.zip", "[(\"a.txt\", \"quote\\n\")]");
  MakeArchive("更新 😀.zip", "[(\"a.txt\", \"unicode\\n\")]");
  // The byte 0xFF occurs in no UTF-8 text. The row for it expects the file not to be found, and
  // its path to be shown with the replacement character U+FFFD.
  MakeArchive("\xff.zip", "[(\"a.txt\", \"not utf-8\\n\")]");
  // Grows by 251 bytes a round until it has at least 5000. Each folder name stays under the usual
  // limit of 255 bytes, so it is the length of the whole path that is too much. The folders are
  // never created.
  std::string deep = root;
  while (deep.size() < 5000) deep += "/" + std::string(250, 'd');
  const std::string huge = root + "/" + std::string(40000, 'h') + ".zip";

  const HostileCommandLine cases[] = {
      {"empty argument", {""}, Outcome::kSilent},
      {"only blanks", {"   "}, Outcome::kSilent},
      {"blanks in two arguments", {" ", "  "}, Outcome::kSilent},
      {"a tab is no blank", {"\t"}, Outcome::kNotFound},
      {"trailing blank names its own file",
       {root + "/maj.zip "},
       Outcome::kUpdated,
       "trailing blank\n"},
      {"trailing blank and tab", {root + "/maj.zip \t"}, Outcome::kNotFound},
      {"quotes kept", {"\"" + root + "/maj.zip\""}, Outcome::kNotFound},
      {"unbalanced quote", {"\"" + root + "/maj.zip"}, Outcome::kNotFound},
      {"quote inside the name", {root + "/ma\"j.zip"}, Outcome::kUpdated, "quote\n"},
      // The library extracts every archive that the pattern names, in name order.
      {"wildcard matching one archive", {root + "/ma?.zip"}, Outcome::kUpdated, "plain\n"},
      {"wildcard matching two archives", {root + "/ma*.zip"}, Outcome::kUpdated, "plain\n", 2},
      {"wildcard matching nothing", {root + "/absent*.zip"}, Outcome::kNotFound},
      {"name over 255 bytes", {root + "/" + std::string(300, 'n') + ".zip"}, Outcome::kErrorBox},
      {"path over 4096 bytes", {deep + "/maj.zip"}, Outcome::kErrorBox},
      {"path over 32767 characters", {huge}, Outcome::kErrorBox},
      {"Chinese and emoji", {root + "/更新 😀.zip"}, Outcome::kUpdated, "unicode\n"},
      {"Chinese and emoji over two arguments",
       {root + "/更新", "😀.zip"},
       Outcome::kUpdated,
       "unicode\n"},
      {"not UTF-8", {root + "/\xff.zip"}, Outcome::kNotFound, "old\n", 1, root + "/\uFFFD.zip"},
  };
  for (const HostileCommandLine& row : cases) {
    SCOPED_TRACE(row.what);
    // The rows share one installation, so a.txt is put back before each; otherwise the result of
    // one update would pass for the next.
    std::ofstream(install_ / "a.txt") << "old\n";
    // Taken after the reset and before the run, so only what the installer does can make a
    // difference.
    const auto outside = Tree(root_, install_);
    const std::string output = RunInstallerWith(row.arguments);
    switch (row.outcome) {
      case Outcome::kSilent:
        EXPECT_EQ(output, "");
        break;
      case Outcome::kNotFound:
        EXPECT_EQ(output, std::string(kBanner) +
                              "[Tools Ostrel Animateur] (information)\n"
                              "Fichier à dézipper non trouvé:\n\n" +
                              row.shown_path + "\n");
        break;
      case Outcome::kErrorBox:
        EXPECT_EQ(output, std::string(kBanner) + kErrorBox);
        break;
      case Outcome::kUpdated:
        EXPECT_EQ(output, std::string(kBanner) + kClosingBox +
                              "[Tools Ostrel Animateur] (information)\n"
                              "La mise-à-jour est en place. Le Nimbal va être relancé.\n\n"
                              "Nombre de fichiers extraits: " +
                              std::to_string(row.extracted_count) + "\n");
        break;
    }
    // Each outcome has its own exit status.
    const int expected_code = row.outcome == Outcome::kSilent     ? 2
                              : row.outcome == Outcome::kNotFound ? 3
                              : row.outcome == Outcome::kErrorBox ? 1
                                                                  : 0;
    EXPECT_EQ(exit_code_, expected_code);
    EXPECT_EQ(ReadFile(install_ / "a.txt"), row.extracted);
    // Only an update has to be waited for. The other rows look once, which keeps the table quick.
    EXPECT_EQ(MainApplicationStarted(row.outcome == Outcome::kUpdated ? 100 : 1),
              row.outcome == Outcome::kUpdated);
    // Clears the mark for the next row; removing a file that is not there is no error.
    fs::remove(install_ / "started");
    EXPECT_EQ(Tree(root_, install_), outside) << "a file outside the installation changed";
  }
}

// The pattern names two archives: the first extracts, the second is
// damaged. The run reports a failure, so the installation must be the old
// one.
TEST_F(TerminalRun, PatternOverAGoodAndADamagedArchiveLeavesTheOldInstallation) {
  MakeArchive("z1.zip", "[(\"a.txt\", \"z1\\n\")]");
  // Begins with the signature of a ZIP entry, followed by text that is no valid archive.
  std::ofstream(root_ / "z2.zip") << "PK\x03\x04 no archive";
  // Started without a shell, which would replace the pattern by the two names before the installer
  // saw it.
  const std::string output = RunInstallerWith({(root_ / "z*.zip").string()});
  EXPECT_THAT(output, HasSubstr("La mise-à-jour a échoué."));
  EXPECT_THAT(output, HasSubstr("Archive ZIP incomplète ou endommagée"));
  EXPECT_EQ(exit_code_, UNZIP_ERROR_FORMAT);
  // Would read "z1" if the first archive's file had been left in place after the second one
  // failed.
  EXPECT_EQ(ReadFile(install_ / "a.txt"), "old\n");
}

}  // namespace
