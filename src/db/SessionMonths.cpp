/*
 * Holds the fixed column spellings of each school-year month and maps a calendar month to its
 * place in that year.
 */
#include "db/SessionMonths.h"

namespace qm {

namespace {

// Entries run April to March, the order SchoolYearIndex counts. Column names are kept exactly as
// stored, irregular case and short forms included, and only September has storedTransportFirst
// set.
constexpr std::array<SessionMonth, 12> kMonths{{
    {"April", 4, "April", "AprPaid", "Apriltr", "ApriltrPaid", "HApr", "HAprP", false},
    {"May", 5, "May", "Maypaid", "Maytr", "Maytrpaid", "HMay", "HMayP", false},
    {"June", 6, "June", "JunePaid", "Junetr", "JunetrPaid", "HJun", "HJunP", false},
    {"July", 7, "July", "JulyPaid", "Julytr", "JulytrPaid", "HJul", "HJulP", false},
    {"August", 8, "August", "AugustPaid", "Augusttr", "AugusttrPaid", "HAug", "HAugP", false},
    {"September", 9, "September", "SeptemberPaid", "Septr", "SeptrPaid", "HSep", "HSepP", true},
    {"October", 10, "October", "OctoberPaid", "Octobertr", "OctobertrPaid", "HOct", "HOctP", false},
    {"November", 11, "November", "NovemberPaid", "Novembertr", "NovembertrPaid", "HNov", "HNovP",
     false},
    {"December", 12, "December", "DecemberPaid", "Decembertr", "DecembertrPaid", "HDec", "HDecP",
     false},
    {"January", 1, "Jan", "JanPaid", "Jantr", "JantrPaid", "HJan", "HJanP", false},
    {"February", 2, "Feb", "FebPaid", "Febtr", "FebtrPaid", "HFeb", "HFebP", false},
    {"March", 3, "March", "MarchPaid", "Marchtr", "MarchtrPaid", "HMar", "HMarP", false},
}};

} // namespace

const std::array<SessionMonth, 12>& SchoolYearMonths() {
    return kMonths;
}

int SchoolYearIndex(int calendarMonth) {
    if (calendarMonth < 1 || calendarMonth > 12)
        return -1;
    // Adding 8 moves April to 0: April 4 gives 12 % 12 = 0, January 1 gives 9 and March 3 gives
    // 11, matching kMonths' order.
    return (calendarMonth + 8) % 12;
}

} // namespace qm
