#pragma once

#include "storage/PageAccount.h"

#include <QString>
#include <atomic>

namespace qm {

class FileCipher;
class WorkerPool;
class WrittenPages;

// Reads the schema of the file's pages and starts its account, which may
// have failed on the schema alone (two rows naming one root, too many
// sessions).  Throws as ReadProgramSchema, as ThrowUnreadable when the file
// cannot be read.  `written`: as for WalkEveryPage.
PageAccount StartAccount(const QString& path, const FileCipher& cipher, PageAccount::Limits limits,
                         const WrittenPages* written = nullptr);

// Reads every page the account wants, in batches, each proved (HMAC; an
// all-zero page fails) and decrypted on `workers` into a bounded buffer kept
// out of core dumps, and feeds them in order, then finish().  Leaves the
// account's own problem in it (failed()); throws DbError(Damaged)
// (DamagedPageMessage) at a page that does not prove, DbError(FileError)
// when one cannot be read.  `failed`, when given, is set as soon as the
// account fails, for a pass running beside it to stop.  `written`, when
// given, proves each page by what it was last written as instead of by its
// HMAC, and a page it did not note by none: a file the program has just
// written, on which a page of another file of the same key would prove.
void WalkEveryPage(PageAccount& account, const QString& path, const FileCipher& cipher,
                   WorkerPool& workers, std::atomic<bool>* failed = nullptr,
                   const WrittenPages* written = nullptr);

// The workers a walk is given where it has a pool of its own.
int AccountWorkers();

// StartAccount and WalkEveryPage; throws the account's problem.
PageAccount AccountEveryPage(const QString& path, const FileCipher& cipher, WorkerPool& workers,
                             PageAccount::Limits limits, const WrittenPages* written = nullptr);

} // namespace qm
