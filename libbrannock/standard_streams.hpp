// Standard input, output and error, held open from the first moment of the process.
#pragma once

namespace brannock {

// Opens /dev/null onto whichever of descriptors 0, 1 and 2 the game was started without (some
// launchers close them). Left closed, the next file the game opened would take that number - the
// X connection on 2, say - and a line meant for standard error would go into it. Call it first
// thing in main, before anything opens a file.
void open_closed_standard_streams();

}  // namespace brannock
