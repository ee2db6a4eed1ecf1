// The real installer and the real library, run from a temporary
// installation folder with no terminal on standard input: what it prints,
// what it extracts, and whether it starts the main application.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kBanner[] = "*** Mise-à-jour du Nimbal ***\n";
constexpr char kClosingBox[] =
    "[Tools Ostrel Animateur] (information)\n"
    "Veuillez vous assurer que le Nimbal est fermé avant d'installer la mise-à-jour.\n";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "nimbal-run-XXXXXX").string();
    root_ = mkdtemp(name.data());
    install_ = root_ / "installation";
    fs::create_directory(install_);
    fs::copy_file(NIMBAL_INSTALLER_FILE, install_ / "Tarvo_Nimbal_Unzip");
    fs::copy_file(NIMBAL_LIBRARY_FILE, install_ / "libunzip32.so");
    std::ofstream(install_ / "Tarvo_Nimbal.exe")
        << "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started.tmp\"\n"
           "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n";
    fs::permissions(install_ / "Tarvo_Nimbal.exe", fs::perms::owner_all);
    std::ofstream(install_ / "a.txt") << "old\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // An archive made by Python's zipfile: name -> content pairs.
  fs::path MakeArchive(const std::string& file_name, const std::string& entries) {
    const fs::path archive = root_ / file_name;
    const std::string command =
        "python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    for name, text in " +
        entries + ": z.writestr(name, text)' " + Quoted(archive);
    EXPECT_EQ(std::system(command.c_str()), 0);
    return archive;
  }

  // Runs the installer with `arguments` (already quoted for the shell).
  std::string RunInstaller(const std::string& arguments) {
    const std::string command =
        Quoted(install_ / "Tarvo_Nimbal_Unzip") + " " + arguments + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0);
    return output;
  }

  // The main application runs on its own: give it a moment to record its
  // start. It is started before the installer ends, if at all, so a short
  // wait is enough to tell that it was not.
  bool MainApplicationStarted(int tries = 100) {
    for (int round = 0; round < tries; ++round) {
      if (fs::exists(install_ / "started")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path root_;
  fs::path install_;
};

TEST_F(TerminalRun, ExtractsReportsAndStartsTheMainApplication) {
  const fs::path archive =
      MakeArchive("mise à jour.zip", "[(\"a.txt\", \"new\\n\"), (\"données/b.txt\", \"b\\n\")]");
  // Two arguments joined by one space make the path with its space.
  const std::string output =
      RunInstaller(Quoted(root_ / "mise") + " " + Quoted(fs::path("à jour.zip")));

  EXPECT_EQ(output, std::string(kBanner) + kClosingBox +
                        "[Tools Ostrel Animateur] (information)\n"
                        "La mise-à-jour est en place. Le Nimbal va être relancé.\n\n"
                        "Nombre de fichiers extraits: 2\n");
  EXPECT_EQ(ReadFile(install_ / "a.txt"), "new\n");
  EXPECT_EQ(ReadFile(install_ / "données" / "b.txt"), "b\n");
  ASSERT_TRUE(MainApplicationStarted());
  EXPECT_EQ(ReadFile(install_ / "started"), "0\n");
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(TerminalRun, MissingArchiveIsReported) {
  const std::string missing = (root_ / "absent.zip").string();
  EXPECT_EQ(RunInstaller(Quoted(missing)), std::string(kBanner) +
                                               "[Tools Ostrel Animateur] (information)\n"
                                               "Fichier à dézipper non trouvé:\n\n" +
                                               missing + "\n");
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
  EXPECT_EQ(output.rfind(std::string(kBanner) + kClosingBox + library_box, 0), 0u) << output;
  EXPECT_THAT(output, HasSubstr(failure_box));
  EXPECT_EQ(output.size() - output.rfind(failure_box), failure_box.size()) << "failure box last";
  EXPECT_EQ(ReadFile(install_ / "a.txt"), "old\n");
  EXPECT_FALSE(MainApplicationStarted(10));
}

TEST_F(TerminalRun, MissingMainApplicationAfterSuccessShowsTheErrorBox) {
  fs::remove(install_ / "Tarvo_Nimbal.exe");
  const fs::path archive = MakeArchive("u.zip", "[(\"a.txt\", \"new\\n\")]");
  EXPECT_THAT(RunInstaller(Quoted(archive)),
              HasSubstr("Nombre de fichiers extraits: 1\n"
                        "[Tools Ostrel Animateur] (erreur)\n"
                        "La décompression de la mise-à-pour a échoué.\n"));
}

TEST_F(TerminalRun, NoArgumentsEndsSilently) { EXPECT_EQ(RunInstaller(""), ""); }

}  // namespace
