#pragma once

namespace qm {

class Registrar;

// Account types and accounts, postings to the books, bank accounts and the
// cash-book reports.
void RegisterCashbook(Registrar& registrar);

} // namespace qm
