/*
 * Supplies the Windows table that the shared lookups scan, keyed by Win32 error code. Windows
 * often has several codes for one condition, so many rows share a sentence, and one of them
 * carries the failure class used for the way back from class to code.
 */
#include <windows.h>

#include "environment/os_error_words.h"

namespace unzip {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr long kDiskQuotaExceeded = 1295;

// Keep each class other than kOther on one row, since the lookup takes the first. ERROR_DISK_FULL
// and ERROR_HANDLE_DISK_FULL both read "Disque plein", yet kDiskFull maps back to the former. A
// new synonym should repeat the kind and words and leave the class out. Where a class follows no
// archive reason, nullptr holds the place, because the fields are filled by position.
constexpr OsErrorWords kTable[] = {
    {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kWrite, "Nom trop long pour le système de fichiers"},
    {ERROR_BUFFER_OVERFLOW, ErrorKind::kWrite, "Nom trop long pour le système de fichiers"},
    {ERROR_ACCESS_DENIED, ErrorKind::kWrite, "Accès refusé", "accès refusé",
     FileFault::kAccessDenied},
    {ERROR_WRITE_PROTECT, ErrorKind::kWrite, "Support protégé en écriture"},
    {ERROR_DISK_FULL, ErrorKind::kWrite, "Disque plein", nullptr, FileFault::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, ErrorKind::kWrite, "Disque plein"},
    {kDiskQuotaExceeded, ErrorKind::kWrite, "Quota de disque dépassé"},
    {ERROR_FILE_NOT_FOUND, ErrorKind::kWrite, "Chemin introuvable", "fichier introuvable"},
    {ERROR_PATH_NOT_FOUND, ErrorKind::kWrite, "Chemin introuvable", "fichier introuvable"},
    {ERROR_INVALID_NAME, ErrorKind::kWrite, "Nom de fichier invalide pour Windows"},
    {ERROR_SHARING_VIOLATION, ErrorKind::kFileInUse, "Fichier en cours d'utilisation",
     "fichier utilisé par un autre programme", FileFault::kInUse},
    {ERROR_LOCK_VIOLATION, ErrorKind::kFileInUse, "Fichier en cours d'utilisation"},
    {ERROR_USER_MAPPED_FILE, ErrorKind::kFileInUse, "Fichier en cours d'utilisation"},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorKind::kWrite, "Trop de fichiers ouverts"},
    {ERROR_CRC, ErrorKind::kWrite, "Erreur d'entrée-sortie du disque"},
    {ERROR_IO_DEVICE, ErrorKind::kWrite, "Erreur d'entrée-sortie du disque"},
    {ERROR_CANT_ACCESS_FILE, ErrorKind::kUnsafeEntry, "Lien refusé", nullptr, FileFault::kLink},
    {ERROR_FILE_EXISTS, ErrorKind::kWrite, "Existe déjà", nullptr, FileFault::kExists},
    {ERROR_ALREADY_EXISTS, ErrorKind::kWrite, "Existe déjà"},
    {ERROR_DIR_NOT_EMPTY, ErrorKind::kWrite, "Dossier non vide à la place d'un fichier", nullptr,
     FileFault::kNotEmpty},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorKind::kInternal, "Mémoire insuffisante", nullptr,
     FileFault::kNoMemory},
    {ERROR_OUTOFMEMORY, ErrorKind::kInternal, "Mémoire insuffisante"},
    {ERROR_NOT_SAME_DEVICE, ErrorKind::kWrite,
     "Déplacement impossible entre deux systèmes de fichiers"},
    {ERROR_NETNAME_DELETED, ErrorKind::kWrite, "Partage réseau perdu"},
};

}  // namespace

// The array has static storage, so the span and pointers to its rows outlive the call.
std::span<const OsErrorWords> OsErrorTable() { return kTable; }

}  // namespace unzip
