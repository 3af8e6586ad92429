// The commands that show a motion: show (a page with the node graph, the
// timeline and a summary), graph (the node graph in DOT) and plot (the
// timeline as CSV). Each reads the file with the library's own code; a file
// the library would refuse is still shown, with its findings, and stderr
// says that the library would refuse it.
#include <cstdio>
#include <string>

#include "KOLTRA2_SDK.h"
#include "cli.h"
#include "motion_model.h"
#include "render.h"

namespace koltra2::cli {

namespace {

// The words of a show command: one file, where the output goes, and whether
// CSV was asked for.
struct ShowWords {
    std::string file;
    bool named = false;
    std::string output;  // empty: the command's own default; "-": standard output
    bool csv = false;
};

// Reads the arguments of `command`; a usage error's exit status, or -1 to go on.
int ReadShowWords(const std::string& command, const Args& args, bool takesCsv, ShowWords& words) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsHelp(arg)) {
            PrintHelp(command);
            return EXIT_OK;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                return UsageError(command + ": -o needs a file name, or - for standard output",
                                  command);
            }
            words.output = args[++i];
        } else if (takesCsv && arg == "--csv") {
            words.csv = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(command + ": unknown option '" + arg + "'", command);
        } else if (!words.named) {
            words.file = arg;
            words.named = true;
        } else {
            return UsageError(command + ": one motion file at a time", command);
        }
    }
    if (!words.named) {
        return UsageError(command + ": no motion file given", command);
    }
    return -1;
}

// The model, or the failure's exit status when the library cannot open the
// file and there is nothing to show.
int BuildModel(const std::string& command, const std::string& file, tools::MotionModel& model) {
    model = tools::BuildMotionModel(Utf8ToUtf16(file));
    if (model.result == KOLTRA2_ERR_FILE) {
        return Fail(command + " " + file + ": " + model.reason);
    }
    if (model.result != KOLTRA2_OK) {
        std::fprintf(stderr, "koltra2: %s %s: the library would refuse it (%s): %s\n",
                     command.c_str(), file.c_str(), ResultName(model.result).c_str(),
                     model.reason.c_str());
    }
    return -1;
}

// Writes `text` to the named file, or to standard output for "-".
int Deliver(const std::string& command, const std::string& file, const std::string& output,
            const std::string& text) {
    if (output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_OK
                                        : Fail(command + " " + file + ": cannot write to stdout");
    }
    const std::string error = tools::WriteTextFile(Utf8ToUtf16(output), text);
    if (!error.empty()) {
        return Fail(command + " " + file + ": cannot write " + output + ": " + error);
    }
    return EXIT_OK;
}

std::string Verdict(const tools::MotionModel& model) {
    if (model.result == KOLTRA2_OK) {
        return ResultName(model.result) + ": the library loads it";
    }
    return ResultName(model.result) + ": the library refuses it: " + model.reason;
}

}  // namespace

int RunShow(const Args& args) {
    ShowWords words;
    if (const int status = ReadShowWords("show", args, false, words); status >= 0) {
        return status;
    }
    tools::MotionModel model;
    if (const int status = BuildModel("show", words.file, model); status >= 0) {
        return status;
    }
    const std::string page = tools::MotionPage(model, {words.file, Verdict(model)});
    const std::string output = words.output.empty() ? words.file + ".html" : words.output;
    const int status = Deliver("show", words.file, output, page);
    if (status == EXIT_OK && output != "-") {
        std::printf("%s\n", output.c_str());
    }
    return status;
}

int RunGraph(const Args& args) {
    ShowWords words;
    if (const int status = ReadShowWords("graph", args, false, words); status >= 0) {
        return status;
    }
    tools::MotionModel model;
    if (const int status = BuildModel("graph", words.file, model); status >= 0) {
        return status;
    }
    const std::string title = words.file + ": " + tools::FormatName(model.format) + ", " +
                              std::to_string(model.nodes.size()) +
                              (model.nodes.size() == 1 ? " node" : " nodes");
    return Deliver("graph", words.file, words.output.empty() ? "-" : words.output,
                   tools::MotionGraphDot(model, title));
}

int RunPlot(const Args& args) {
    ShowWords words;
    if (const int status = ReadShowWords("plot", args, true, words); status >= 0) {
        return status;
    }
    tools::MotionModel model;
    if (const int status = BuildModel("plot", words.file, model); status >= 0) {
        return status;
    }
    return Deliver("plot", words.file, words.output.empty() ? "-" : words.output,
                   tools::TimelineCsv(model));
}

}  // namespace koltra2::cli
