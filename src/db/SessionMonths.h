#pragma once

#include <array>

namespace qm {

// One month of the school year in a session fee table, spelled as stored.
struct SessionMonth {
    const char* caption; // the month's name as the windows show it
    int calendarMonth;   // 1 January .. 12 December
    const char* tuition;
    const char* tuitionPaid;
    const char* transport;
    const char* transportPaid;
    const char* hostel;
    const char* hostelPaid;
    // September's block is stored transport first: code that walks the
    // columns by position must swap the two pairs for it.
    bool storedTransportFirst;
};

// The twelve months of the school year, April first, March last.
const std::array<SessionMonth, 12>& SchoolYearMonths();

// April 0 .. March 11; -1 for a number that is not a month.
int SchoolYearIndex(int calendarMonth);

} // namespace qm
