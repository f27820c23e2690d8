#pragma once
// The stylesheet and the script of the web site, written by the program
// itself: nothing is fetched from elsewhere.

#include <string_view>

// Readable on a phone: the tables scroll sideways inside their box and the
// descriptions wrap.
std::string_view SiteStylesheet();
// Sorts a table on a click at a column header (again: the other way, a
// third time: listing order) and adds a search box that hides the entries
// that do not match. The pages are whole without it.
std::string_view SiteScript();
