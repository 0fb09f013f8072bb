// zumdump: shows what the data files hold, in either layout.
#include <getopt.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "inspect/dump_file.h"
#include "inspect/dump_type.h"
#include "format/file_type.h"
#include "inspect/output_buffer.h"
#include "program/option_errors.h"
#include "program/program_face.h"
#include "program/standard_output.h"

namespace {

using namespace zumgrade;

// The options listed here have to be kept in step by hand with longOptions and the short option
// string in main.
constexpr const char* usageText =
    "Usage: zumdump [OPTION]... FILE...\n"
    "Show the content of ZUMEK data files: configuration (.CFG, .C11, .C22), area\n"
    "database (.ARE, .A11, .A22) and node database (.NOD, .N11, .N22). The layout\n"
    "comes from the content where it tells, else from --layout, else from the\n"
    "configuration beside the file, else from the name (.C11/.A11/.N11: 1.10, the\n"
    "others 1.22P).\n"
    "\n"
    "  -j, --json           JSON, one document per file\n"
    "  -c, --canonical      the records as the conversion orders and converts them,\n"
    "                       in the 1.22P layout, damage at the end\n"
    "  -d, --downgraded     a 1.22P file as the downgrade writes it, in the 1.10\n"
    "                       layout (with the kept .C11/.A11/.N11 file beside it)\n"
    "  -s, --summary        counts only: records, links, repeats, trailing bytes (not\n"
    "                       with --canonical or --downgraded; with --json: a JSON\n"
    "                       object per file)\n"
    "  -k, --kind=KIND      read every FILE as KIND: cfg, are or nod\n"
    "  -l, --layout=LAYOUT  read in LAYOUT (1.10 or 1.22P) every FILE whose content\n"
    "                       does not tell its layout\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Check a conversion, or a downgrade, by eye:\n"
    "  diff <(zumdump --canonical ZUMEK.A11) <(zumdump ZUMEK.ARE)\n"
    "  diff <(zumdump --downgraded ZUMEK.A22) <(zumdump ZUMEK.ARE)\n"
    "\n"
    "Exit status: 0 when every file is whole, 1 when a file is damaged (the damage is\n"
    "shown where it occurs), 2 when a file cannot be shown or standard output cannot\n"
    "be written, 64 for a usage error.\n";

// Callers return this result straight from main, so a usage error ends the run before any file is
// dumped.
int usageError(const std::string& message) { return reportUsageError("zumdump", message); }

// The dumps of the files named on the command line, with their status.
int dumpFiles(const std::vector<std::pair<std::string, FileType>>& files, const DumpOptions& options)
{
    OutputBuffer out(stdout);
    // The status only rises from here: each file can raise it through std::max, and a later whole
    // file does not hide an earlier damaged one. This relies on the codes growing with severity,
    // as the 0, 1 and 2 of the usage text do.
    int status = dumpWhole;
    for (const auto& [path, type] : files) {
        // With several files in the text forms, each begins with a line that names it.
        if (files.size() > 1 && !options.json) {
            out.append("file ");
            out.append(path);
            out.append(": ");
            out.append(kindName(type.kind));
            out.append(options.downgraded ? ", downgraded to the " : ", ");
            // A downgraded dump is shown in the 1.10 layout, so the heading names that one and not
            // the layout the file was read in.
            out.append(layoutName(options.downgraded ? Layout::old110 : type.layout));
            out.append(" layout\n\n");
        }
        // A new node record takes its flavour letter from the configuration, which the run converts first.
        DumpOptions forThisFile = options;
        // Only a canonical dump of a 1.10 node file needs the flavour. It goes into a copy of the
        // options, so the value found beside one file is not carried over to the next.
        if (options.canonical && type.kind == FileKind::nodes && type.layout == Layout::old110) {
            const std::optional<std::uint8_t> flavour = flavourBeside(path);
            if (!flavour) {
                std::fprintf(stderr,
                             "zumdump: %s: the flavour of new records is unknown (no readable 1.10 configuration "
                             "beside it); 0 is shown\n",
                             path.c_str());
            }
            // An unknown flavour is a warning only: the dump goes on with 0 and the status is not
            // raised for it.
            forThisFile.nodeFlavour = flavour.value_or(0);
        }
        std::string error;
        const int fileStatus = dumpFile(path, type, forThisFile, out, error);
        if (fileStatus == dumpFailed) {
            out.flush();  // what was shown of the file comes before the reason
            std::fprintf(stderr, "zumdump: %s: %s\n", path.c_str(), error.c_str());
        }
        // The binding refers to the element inside the vector, so comparing addresses finds the
        // last position even when the same path was given twice. The blank line therefore
        // separates files and does not trail the last one.
        if (files.size() > 1 && !options.json && &path != &files.back().first) {
            out.append('\n');
        }
        status = std::max(status, fileStatus);
        // Flushing after each file keeps its output ahead of the messages that the next file may
        // send to standard error.
        out.flush();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    watchStandardOutput();
    DumpOptions options;
    std::optional<FileKind> kind;
    std::optional<Layout> layout;
    bool summary = false;

    static const option longOptions[] = {
        {"json", no_argument, nullptr, 'j'},          {"canonical", no_argument, nullptr, 'c'},
        {"downgraded", no_argument, nullptr, 'd'},
        {"summary", no_argument, nullptr, 's'},       {"kind", required_argument, nullptr, 'k'},
        {"layout", required_argument, nullptr, 'l'},  {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages are ours: one line, then the hint
    // The leading colon makes getopt_long return ':' for a missing argument and '?' for an unknown
    // option, so that the default case can word the two differently.
    for (int c; (c = getopt_long(argc, argv, ":jcdsk:l:hV", longOptions, nullptr)) != -1;) {
        switch (c) {
        case 'j': options.json = true; break;
        case 'c': options.canonical = true; break;
        case 'd': options.downgraded = true; break;
        case 's': summary = true; break;
        case 'k':
            kind = parseKind(optarg);
            if (!kind) {
                return usageError(std::string("unknown kind '") + optarg + "': use cfg, are or nod");
            }
            break;
        case 'l':
            layout = parseLayout(optarg);
            if (!layout) {
                return usageError(std::string("unknown layout '") + optarg + "': use 1.10 or 1.22P");
            }
            break;
        // Help and version answer as soon as they are met: options after them are not looked at,
        // and an error before them has already ended the run. A failed write turns the success
        // into dumpFailed.
        case 'h': std::fputs(usageText, stdout); return standardOutputWritten("zumdump") ? 0 : dumpFailed;
        case 'V': printVersion("zumdump"); return standardOutputWritten("zumdump") ? 0 : dumpFailed;
        default: return usageError(optionErrorMessage(c, argv, longOptions));
        }
    }
    if (summary && options.canonical) {
        return usageError("--summary and --canonical do not go together");
    }
    if (options.downgraded && (options.canonical || summary)) {
        // Summary together with canonical was refused just above, so exactly one of the two is set
        // here and the message names the right one.
        return usageError(std::string("--downgraded and ") + (summary ? "--summary" : "--canonical") +
                          " do not go together");
    }
    // Summary wins over JSON for the form, while options.json stays set: -s -j gives
    // DumpForm::summary with json true, which is how a JSON summary is told from a text one.
    options.form = summary ? DumpForm::summary : options.json ? DumpForm::json : DumpForm::text;

    std::vector<std::pair<std::string, FileType>> files;
    std::vector<std::string> notes;
    // The type of every file is settled before the first dump, so one unusable argument refuses
    // the whole command line with nothing dumped.
    for (int i = optind; i < argc; ++i) {
        DumpType chosen = chooseDumpType(argv[i], kind, layout);
        if (!chosen.type) {
            return usageError(chosen.error);
        }
        notes.insert(notes.end(), chosen.notes.begin(), chosen.notes.end());
        files.emplace_back(argv[i], *chosen.type);
    }
    // The notes were held back until all files were accepted; a usage error is thus not preceded
    // by remarks on files that will not be shown.
    for (const std::string& note : notes) {
        std::fprintf(stderr, "zumdump: %s\n", note.c_str());
    }
    if (files.empty()) {
        return usageError("no FILE given");
    }
    const int status = dumpFiles(files, options);
    // Lost output outranks what the dumps found: even when every file was whole, the result is
    // dumpFailed if standard output could not be written.
    return standardOutputWritten("zumdump") ? status : dumpFailed;
}
