/*
 * Supplies the POSIX table that the shared lookups scan, keyed by errno value. Codes with the same
 * meaning repeat the same words, but a failure class sits on a single row so that it maps back to
 * one code.
 */
#include <cerrno>

#include "environment/os_error_words.h"

namespace unzip {
namespace {

// Lookups stop at the first match, so a second row with the same code or class would not be
// reached. Fields are positional: a row with a class but no archive reason needs the nullptr
// between them. For example kInUse maps to ETXTBSY, while EBUSY gives the same sentence without a
// class.
constexpr OsErrorWords kTable[] = {
    {ENAMETOOLONG, ErrorKind::kWrite, "Nom trop long pour le système de fichiers"},
    {EACCES, ErrorKind::kWrite, "Accès refusé", "accès refusé", FileFault::kAccessDenied},
    {EPERM, ErrorKind::kWrite, "Accès refusé", "accès refusé"},  // an immutable file, mostly
    {EROFS, ErrorKind::kWrite, "Système de fichiers en lecture seule"},
    {ENOSPC, ErrorKind::kWrite, "Disque plein", nullptr, FileFault::kDiskFull},
    {EDQUOT, ErrorKind::kWrite, "Quota de disque dépassé"},
    {EFBIG, ErrorKind::kWrite, "Fichier trop grand pour le système de fichiers"},
    {ENOENT, ErrorKind::kWrite, "Chemin introuvable", "fichier introuvable"},
    {ENOTDIR, ErrorKind::kWrite, "Chemin introuvable (un fichier tient la place d'un dossier)"},
    {EBUSY, ErrorKind::kFileInUse, "Fichier en cours d'utilisation"},
    {ETXTBSY, ErrorKind::kFileInUse, "Fichier en cours d'utilisation", nullptr, FileFault::kInUse},
    {EMFILE, ErrorKind::kWrite, "Trop de fichiers ouverts"},
    {ENFILE, ErrorKind::kWrite, "Trop de fichiers ouverts sur le système"},
    {EIO, ErrorKind::kWrite, "Erreur d'entrée-sortie du disque"},
    {ELOOP, ErrorKind::kUnsafeEntry, "Lien refusé", nullptr, FileFault::kLink},
    {EEXIST, ErrorKind::kWrite, "Existe déjà", nullptr, FileFault::kExists},
    {ENOTEMPTY, ErrorKind::kWrite, "Dossier non vide à la place d'un fichier", nullptr,
     FileFault::kNotEmpty},
    {EISDIR, ErrorKind::kWrite, "Dossier non vide à la place d'un fichier", "c'est un dossier"},
    {ENOMEM, ErrorKind::kInternal, "Mémoire insuffisante", nullptr, FileFault::kNoMemory},
    {EXDEV, ErrorKind::kWrite, "Déplacement impossible entre deux systèmes de fichiers"},
};

}  // namespace

// The span points at static storage, so rows found through it stay valid.
std::span<const OsErrorWords> OsErrorTable() { return kTable; }

}  // namespace unzip
