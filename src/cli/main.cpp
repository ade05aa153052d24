#include "CliOptions.h"
#include "ProgressPrinter.h"
#include "SearchPass.h"

#include <cstdio>
#include <exception>

using namespace dupsweep;
using namespace dupsweep::cli;

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "dupsweep-cli: %s\nTry 'dupsweep-cli --help' for more.\n", message);
    return ExitUsage;
}

SearchInputs InputsFrom(const CliOptions& o) {
    SearchInputs inputs;
    inputs.folders = o.folders;
    inputs.masks = o.masks.empty() ? std::vector<std::string>{"*.*"} : o.masks;
    inputs.subfolders = o.subdirs;
    return inputs;
}

void PrintPath(const std::string& path, bool nullTerminated) {
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc(nullTerminated ? '\0' : '\n', stdout);
}

SearchResult RunPass(const CliOptions& o) {
    ProgressPrinter printer(ChooseProgressStyle(o.everyProgressLine, stderr), stderr);
    SearchResult result =
        RunSearchPass(InputsFrom(o), [&](const std::string& text) { printer.Show(text); });
    printer.Finish();
    return result;
}

int RunFind(const CliOptions& o) {
    const SearchResult result = RunPass(o);
    for (const auto& listed : result.duplicates)
        PrintPath(listed.path, o.nullTerminated);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", result.summary.c_str());
    return ExitDone;
}

} // namespace

int main(int argc, char** argv) {
    CliOptions options;
    if (auto status = ParseCommandLine(argc, argv, options))
        return *status;
    if (!options.masksFile.empty() || !options.foldersFile.empty())
        return Usage("--masks-file and --folders-file are not available in this version");
    if (options.folders.empty())
        return Usage("no folder given: name at least one FOLDER");
    try {
        if (options.command == "find")
            return RunFind(options);
        return Usage("this command is not available in this version");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dupsweep-cli: %s\n", e.what());
        return ExitFailure;
    }
}
