/*
 * Builds the two texts the program shows about itself and returns them as strings, leaving the
 * output to the caller. Both begin with the program's name and kTfileVersion, so they cannot
 * disagree about the version, and both end in a newline.
 */
#include "run/usage.h"

#include "version.h"

// Starting from a std::string makes each + join text; two character literals cannot be added.
std::string VersionText() { return std::string("Tivok File ") + kTfileVersion + "\n"; }

std::string UsageText() {
  // The literals after the version are joined at compile time, so a line added here needs its own
  // newline but no +. The text is typed by hand: an option or default that changes elsewhere must
  // be changed here as well.
  return std::string("Tivok File ") + kTfileVersion + ": file listings for ProBoard boards\n"
         "\n"
         "Usage: tfile [/C<file>] [/Q]\n"
         "       tfile --help | --version\n"
         "\n"
         "Options (the letter is the argument's second character, in either case):\n"
         "  /C<file>   read the configuration from <file> instead of TFILE.CFG\n"
         "  /Q         quiet: a spinner instead of the progress counters\n"
         "\n"
         "Configuration keywords (TFILE.CFG; lines beginning with ; are comments):\n"
         "  ALLFILES <file>         the all-files listing (default ALLFILES.TXT)\n"
         "  NEWFILES <file>         the new-files listing, made when NEWDAYS is set\n"
         "  NEWDAYS <n>             files of the last n days are new\n"
         "  HEADER <file>           copied after the first lines of both listings\n"
         "  FOOTER <file>           copied at the end of both listings\n"
         "  PROBOARD_PATH <dir>     ProBoard directory holding FILECFG.PRO\n"
         "  INCLUDE ALL|<n>|<a>-<b> areas to list\n"
         "  EXCLUDE <n>|<a>-<b>     areas to leave out of those included above\n"
         "  COUNTER_LENGTH <n>      width of a download counter in descriptions\n"
         "  STRIP_LEADING_SPACES    trim the lines of the area listing files\n"
         "  CDROM_RA_COMPATIBLE     look up the files of CD-ROM areas on disk\n"
         "\n"
         "Environment:\n"
         "  TFILE_DRIVE_<X>    host directory of the DOS drive X: (TFILE_DRIVE_C=/srv/bbs/c)\n"
         "  PROBOARD           ProBoard directory when PROBOARD_PATH names none\n"
         "  SOURCE_DATE_EPOCH  seconds since 1970 to use as the time of the run\n"
         "  NO_COLOR           no colours on a terminal\n";
}
