// Extraction into the destination: plan every target, check space, stage
// each file beside its final place, then commit all at once.
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/archive_run.h"
#include "engine/earlier_run.h"
#include "engine/entry_copy.h"
#include "engine/french_counts.h"
#include "engine/front_end.h"
#include "engine/journal_names.h"
#include "engine/planned_paths.h"
#include "engine/secret.h"
#include "engine/space_needed.h"
#include "engine/staging_pool.h"
#include "engine/target_plan.h"
#include "engine/transaction.h"
#include "engine/wrong_password.h"
#include "environment/file_errors.h"
#include "zip/zip_records.h"

namespace unzip {
namespace {

constexpr std::size_t kLinkTargetLimit = 4096;
constexpr uint8_t kUnixHost = 3;

enum class Decision { kSkip, kCreate, kReplace };

struct Write {
  const Target* target;
  std::size_t index;
  ArchiveRun* run;
  // A later archive's entry takes its place: read through and announced,
  // as if extracted first, but never kept.
  bool shadowed = false;
};

class Planner {
 public:
  explicit Planner(ArchiveRun& run) : run_(run) {}

  // `info`: what stands at the target, or what an earlier archive puts there.
  Result<Decision> Decide(const Target& target, const FileInfo& info) {
    if (info.kind == FileKind::kDirectory)
      return Error{ErrorKind::kWrite, "Un dossier occupe la place du fichier : " + target.relative};
    const ExtractOptions& o = run_.options;
    bool exists = info.kind != FileKind::kMissing;
    if (!exists) {
      if (o.freshness != FreshnessFilter::kOnlyNewerExisting) return Decision::kCreate;
      return Skip(target, "absent, non extrait");
    }
    if (o.freshness != FreshnessFilter::kAll) {
      if (info.modified < target.entry->mtime) return Decision::kReplace;
      return Skip(target, "pas plus ancien, conservé");
    }
    if (o.overwrite == OverwritePolicy::kAlways || overwrite_all_) return Decision::kReplace;
    if (o.overwrite == OverwritePolicy::kSkip || skip_all_) return Skip(target, "existe, conservé");
    switch (run_.reporter.AskReplace(target.relative)) {
      case ReplaceAnswer::kOverwriteAll:
        overwrite_all_ = true;
        [[fallthrough]];
      case ReplaceAnswer::kOverwrite:
        return Decision::kReplace;
      case ReplaceAnswer::kSkipAll:
        skip_all_ = true;
        [[fallthrough]];
      default:
        return Skip(target, "existe, conservé");
    }
  }

 private:
  Decision Skip(const Target& target, std::string_view why) {
    run_.reporter.Refused(target.relative + " : " + std::string(why));
    return Decision::kSkip;
  }

  ArchiveRun& run_;
  bool overwrite_all_ = false;
  bool skip_all_ = false;
};

bool WantsCrlf(const ArchiveRun& run, const ZipEntry& entry) {
  return run.options.convert_line_ends && entry.is_text;
}

Status CheckFreeSpace(FileSystem& fs, std::string folder, uint64_t needed) {
  for (;;) {
    Result<FileInfo> info = fs.Stat(folder);
    if (!info) return info.error();
    if (info->kind != FileKind::kMissing) break;
    std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos)
      folder.assign(1, '.');
    else
      folder.resize(slash == 0 ? 1 : slash);
  }
  Result<uint64_t> free_space = fs.FreeSpace(folder);
  if (!free_space) return free_space.error();
  if (*free_space >= needed) return Status::Ok();
  return Error{ErrorKind::kWrite, "Disque plein : " + std::to_string(needed / 1024) +
                                      " Kio nécessaires dans " + folder};
}

// Paths that are or will be links, which a target's ".." must not climb.
struct LinkPaths {
  FileSystem& fs;
  const Transaction& tx;
  std::set<std::string> planned;

  bool operator()(const std::string& relative) const {
    if (planned.count(relative)) return true;
    Result<FileInfo> info = fs.Stat(JoinPath(tx.root(), relative));
    return !info || info->kind == FileKind::kLink;
  }
};

Status StageLink(ArchiveRun& run, const LinkPaths& links, EntryReader& reader, const Target& target,
                 const std::string& temp) {
  Result<std::vector<uint8_t>> data = ReadSmallEntry(reader, kLinkTargetLimit);
  if (!data) return data.error();
  std::string link(data->begin(), data->end());
  bool printable = std::none_of(link.begin(), link.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!printable || !LinkTargetStaysInside(target.components, link, links))
    return Error{ErrorKind::kUnsafeEntry,
                 "Lien vers l'extérieur refusé : " + PrintableName(target.entry->name)};
  return run.fs.MakeSymlink(link, temp);
}

// Large deflated entries are inflated in one go into the mapped file,
// where the system allows: twice as fast as streaming, with no copy.
constexpr uint64_t kMapAbove = 8u << 20;
// Deflate never yields more than 258 bytes for 2 bits, Deflate64 no more
// than 65538 for 18. A declared size beyond that is a lie: streamed, it
// fails on its size without first reserving the space it claims.
constexpr uint64_t kDeflateMostPerByte = 1032;
constexpr uint64_t kDeflate64MostPerByte = 29128;
// A 32-bit process has 2 to 4 GiB of address space in all: a larger output
// is streamed there rather than take most of it.
constexpr uint64_t kMapAtMost = sizeof(void*) < 8 ? uint64_t{256} << 20 : UINT64_MAX;

uint64_t MostPerByte(uint16_t method) {
  if (method == zip::kMethodDeflate) return kDeflateMostPerByte;
  if (method == zip::kMethodDeflate64) return kDeflate64MostPerByte;
  return 0;  // not inflated whole
}

bool WorthMapping(const ArchiveRun& run, const ZipEntry& entry) {
  uint64_t most_per_byte = MostPerByte(entry.method);
  // Whole, an entry shows no progress and cannot be stopped half-way.
  return most_per_byte != 0 && !front_end::FollowsProgress() &&
         entry.uncompressed_size > kMapAbove && entry.uncompressed_size <= kMapAtMost &&
         !entry.encrypted() && !WantsCrlf(run, entry) &&
         entry.uncompressed_size / most_per_byte <= entry.compressed_size;
}

Result<bool> StageMapped(const ArchiveRun& run, EntryReader& reader, const ZipEntry& entry,
                         WritableFile& file) {
  if (!WorthMapping(run, entry)) return false;
  Result<std::span<uint8_t>> out = file.MapForWriting(entry.uncompressed_size);
  if (!out) return out.error();
  if (out->empty()) return false;
  Result<bool> whole = reader.ReadWhole(*out);
  if (whole && *whole) front_end::CountProcessed(out->size());
  return whole;
}

Status WriteEntry(const ArchiveRun& run, EntryReader& reader, const ZipEntry& entry,
                  WritableFile& file) {
  Result<bool> mapped = StageMapped(run, reader, entry, file);
  if (!mapped) return mapped.error();
  if (*mapped) return Status::Ok();
  ByteSink to_file = [&](std::span<const uint8_t> p) { return file.Write(p.data(), p.size()); };
  bool crlf = WantsCrlf(run, entry);
  // Only inflated entries are read whole; others would take a buffer for nothing.
  if (!crlf && MostPerByte(entry.method) != 0) {
    Result<bool> whole = CopyWholeEntry(reader, entry.uncompressed_size, to_file);
    if (!whole) return whole.error();
    if (*whole) return Status::Ok();
  }
  Result<uint64_t> copied = CopyEntry(reader, crlf, to_file);
  if (!copied) return copied.error();
  return Status::Ok();
}

Status StageFile(ArchiveRun& run, EntryReader& reader, const ZipEntry& entry,
                 const std::string& temp) {
  Result<std::unique_ptr<WritableFile>> file = run.fs.CreateNew(temp);
  if (!file) return file.error();
  Status copied = WriteEntry(run, reader, entry, **file);
  if (copied) copied = (*file)->SetModified(entry.mtime);
  Status closed = (*file)->Close();
  if (!copied) return copied;
  if (!closed) return closed;
  if (run.fs.Rules().keeps_exec_bit && entry.host == kUnixHost && (entry.unix_mode & 0111) != 0)
    return run.fs.SetExecutable(temp);
  return Status::Ok();
}

// Only the calling thread may ask for a password; a worker tries the one
// found good so far, so that keys are derived on several threads.
Result<std::unique_ptr<EntryReader>> OpenReader(ArchiveRun& run, const ZipEntry& entry,
                                                bool on_caller) {
  if (on_caller) return run.passwords.Open(run.archive, entry);
  if (!entry.encrypted()) return run.archive.OpenEntry(entry, {});
  Secret known = run.passwords.Known();
  return run.archive.OpenEntry(entry, known.view());
}

// Stages one file; on a worker thread unless `on_caller`, so it calls back
// nothing and asks no password.
Status Stage(ArchiveRun& run, const Transaction& tx, const LinkPaths& links, const Write& write,
             bool on_caller) {
  const ZipEntry& entry = *write.target->entry;
  Result<std::unique_ptr<EntryReader>> reader = OpenReader(run, entry, on_caller);
  if (!reader) return reader.error();
  std::string temp = tx.TempPath(write.index);
  Status staged = entry.is_symlink && run.fs.Rules().makes_links
                      ? StageLink(run, links, **reader, *write.target, temp)
                      : StageFile(run, **reader, entry, temp);
  return NamedAs(BlameWrongPassword(staged, entry), temp,
                 JoinPath(tx.root(), write.target->relative));
}

// Work started ahead of the file awaited; memory does not depend on it
// (staged data is on disk), only what an abort or a failure wastes.
constexpr uint64_t kAheadBytes = 64u << 20;

// An entry that a later archive replaces is still checked, as it was when
// each archive was extracted in turn.
Status ReadThrough(ArchiveRun& run, const ZipEntry& entry, bool on_caller) {
  Result<std::unique_ptr<EntryReader>> reader = OpenReader(run, entry, on_caller);
  if (!reader) return reader.error();
  Result<uint64_t> read =
      CopyEntry(**reader, false, [](std::span<const uint8_t>) { return Status::Ok(); });
  if (!read) return read.error();
  return Status::Ok();
}

// What every staging job reads, kept by StageAll for as long as the pool.
struct StagingPlace {
  const Transaction& tx;
  const LinkPaths& links;
};

Status RunJob(const StagingPlace& place, const Write& write, bool on_caller) {
  if (write.shadowed) return ReadThrough(*write.run, *write.target->entry, on_caller);
  return Stage(*write.run, place.tx, place.links, write, on_caller);
}

// Links are checked against the plan as it stands.
bool StagedOnCaller(const Write& write) { return write.target->entry->is_symlink; }

// Each job holds two references, small enough for std::function to keep
// without an allocation a file.
std::vector<StagingWork> StagingJobs(const StagingPlace& place, const std::vector<Write>& writes) {
  std::vector<StagingWork> work;
  work.reserve(writes.size());
  for (const Write& write : writes) {
    const ZipEntry& entry = *write.target->entry;
    bool on_caller = StagedOnCaller(write);
    StagingWork staging{[&place, &write] { return RunJob(place, write, StagedOnCaller(write)); },
                        entry.uncompressed_size, on_caller};
    // A worker waits for a good password; the caller asks for one when it
    // must, or when the worker's was refused.
    if (!on_caller && entry.encrypted() && !entry.nothing_to_decrypt()) {
      PasswordKeeper& passwords = write.run->passwords;
      staging.ready = [&passwords] { return passwords.HasKnown(); };
      staging.fallback = [&place, &write] { return RunJob(place, write, true); };
    }
    work.push_back(std::move(staging));
  }
  return work;
}

Status StageAll(FileSystem& fs, const Transaction& tx, const LinkPaths& links,
                const std::vector<Write>& writes) {
  StagingPlace place{tx, links};
  StagingPool pool(StagingJobs(place, writes), StagingThreads(fs.ThreadSafe()), kAheadBytes);
  const ArchiveRun* archive = nullptr;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    ArchiveRun& run = *writes[i].run;
    // Prompts are counted per archive; only the caller asks for passwords.
    if (&run != archive) run.passwords.StartArchive();
    archive = &run;
    const ZipEntry& entry = *writes[i].target->entry;
    if (Status stop = front_end::CheckStop(); !stop) return stop;
    if (!run.reporter.Announce(entry.name, entry.uncompressed_size))
      return Error{ErrorKind::kAborted, "Extraction interrompue à la demande."};
    if (Status s = pool.Take(i); !s) return s;
    run.reporter.Detail("  extrait : " + writes[i].target->relative);
  }
  return Status::Ok();
}

std::vector<std::string> ParentOf(const Target& target) {
  return {target.components.begin(), target.components.end() - 1};
}

void Count(SpaceNeeded& needed, const Write& write, bool add) {
  const ZipEntry& entry = *write.target->entry;
  bool doubled = WantsCrlf(*write.run, entry);
  if (add)
    needed.Add(entry.uncompressed_size, doubled);
  else
    needed.Remove(entry.uncompressed_size, doubled);
}

// The plan of the whole run, archive after archive.
struct RunPlan {
  Transaction& tx;
  Planner planner;
  PlannedPaths paths;
  std::vector<Write> writes;
  SpaceNeeded needed;
  std::size_t skipped = 0;
  // Each target's folder, by path: most files share theirs with others.
  std::unordered_map<std::string, PathNode> folders_done;
};

Result<FileInfo> Standing(RunPlan& plan, const Target& target, PathNode folder,
                          std::optional<std::size_t> earlier) {
  if (!earlier) return plan.tx.Inspect(folder, target.relative);
  return FileInfo{FileKind::kFile, 0, plan.writes[*earlier].target->entry->mtime};
}

Status PlanFile(RunPlan& plan, ArchiveRun& run, const Target& target, PathNode folder) {
  if (Status s = plan.paths.CheckFile(target.components); !s) return s;
  std::optional<std::size_t> earlier = plan.paths.FileAt(target.components);
  Result<FileInfo> info = Standing(plan, target, folder, earlier);
  if (!info) return info.error();
  Result<Decision> decision = plan.planner.Decide(target, *info);
  if (!decision) return decision.error();
  if (*decision == Decision::kSkip) {
    ++plan.skipped;
    return Status::Ok();
  }
  Write write{&target, 0, &run};
  if (earlier) {
    // One planned file per final path: the later entry takes it over.
    Write& replaced = plan.writes[*earlier];
    replaced.shadowed = true;
    Count(plan.needed, replaced, false);
    write.index = replaced.index;
  } else {
    Result<std::size_t> index =
        plan.tx.PlanFile(folder, target.relative, *decision == Decision::kReplace);
    if (!index) return index.error();
    write.index = *index;
  }
  plan.paths.SetFile(target.components, plan.writes.size());
  plan.writes.push_back(write);
  Count(plan.needed, write, true);
  return Status::Ok();
}

// The folder a target needs (itself for a folder entry), planned once.
Result<PathNode> PlanFolders(RunPlan& plan, const Target& target) {
  std::size_t slash = target.relative.find_last_of('/');
  std::string folder = target.folder                ? target.relative
                       : slash == std::string::npos ? std::string()
                                                    : target.relative.substr(0, slash);
  auto [done, fresh] = plan.folders_done.try_emplace(std::move(folder), kTopNode);
  if (!fresh) return done->second;
  std::vector<std::string> folders = target.folder ? target.components : ParentOf(target);
  if (Status s = plan.paths.AddFolders(plan.tx.root(), folders); !s) return s.error();
  Result<PathNode> node = plan.tx.PlanFolder(folders);
  if (!node) return node.error();
  return done->second = *node;
}

Status PlanArchive(RunPlan& plan, ArchiveRun& run, const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    Result<PathNode> folder = PlanFolders(plan, target);
    if (!folder) return folder.error();
    if (target.folder) continue;
    if (Status s = PlanFile(plan, run, target, *folder); !s) return s;
  }
  return Status::Ok();
}

Result<std::vector<std::vector<Target>>> PlanAllTargets(std::vector<SelectedEntries>& archives) {
  std::vector<std::vector<Target>> all;
  for (SelectedEntries& archive : archives) {
    Result<std::vector<Target>> targets =
        PlanTargets(archive.entries, TargetRulesFor(archive.run.options, archive.run.fs.Rules()));
    if (!targets) return targets.error();
    all.push_back(std::move(*targets));
  }
  return all;
}

std::set<std::string> PlannedLinks(const std::vector<std::vector<Target>>& all) {
  std::set<std::string> links;
  for (const std::vector<Target>& targets : all)
    for (const Target& target : targets)
      if (target.entry->is_symlink) links.insert(target.relative);
  return links;
}

}  // namespace

Status ExtractEntries(std::vector<SelectedEntries>& archives) {
  Result<std::vector<std::vector<Target>>> targets = PlanAllTargets(archives);
  if (!targets) return targets.error();
  ArchiveRun& first = archives.front().run;
  Transaction tx(first.fs, first.options.destination);
  if (Status s = tx.Recover(); !s) return s;
  if (tx.recovered_phase()) first.reporter.Summary(EarlierRunNotice(*tx.recovered_phase()));
  RunPlan plan{tx, Planner(first), PlannedPaths(first.fs.Rules().case_insensitive), {}, {}, 0, {}};
  for (std::size_t i = 0; i < archives.size(); ++i) {
    if (i + 1 == archives.size()) plan.paths.StopRecording();
    if (Status s = PlanArchive(plan, archives[i].run, (*targets)[i]); !s) return s;
  }
  if (Status s = CheckFreeSpace(first.fs, tx.root(), plan.needed.bytes()); !s) return s;
  // The person knows the folder, not our journal's temporary file in it.
  if (Status s = tx.Begin(); !s)
    return NamedAs(s, JoinPath(tx.root(), kFreshJournalName), tx.root());
  LinkPaths links{first.fs, tx, PlannedLinks(*targets)};
  if (Status s = StageAll(first.fs, tx, links, plan.writes); !s) return s;
  // The last moment a stop is heard: past the commit point the run completes.
  if (Status stop = front_end::CheckStop(); !stop) return stop;
  if (Status s = tx.Commit(); !s) return s;
  // Committed: the files stand, and nothing may report the run as failed.
  try {
    first.reporter.Summary(Counted(plan.writes.size(), "fichier extrait", "fichiers extraits") +
                           ", " + Counted(plan.skipped, "conservé", "conservés") + ".");
  } catch (const std::bad_alloc&) {
  }
  return Status::Ok();
}

}  // namespace unzip
