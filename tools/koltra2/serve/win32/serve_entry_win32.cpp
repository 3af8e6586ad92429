// The server is part of the tool here (serve.h).
#include "serve.h"

namespace koltra2::serve {

int RunServe(const cli::CommandLine& line) {
    return Serve(line);
}

}  // namespace koltra2::serve
