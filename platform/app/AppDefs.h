// Message codes the application side of the kit sends and understands, and
// the launch flags of an application.
#pragma once

#include "support/SupportDefs.h"

enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
    B_READY_TO_RUN = '_RTR',
    B_ARGV_RECEIVED = '_ARG',
    B_PULSE = '_PUL',
    B_CANCEL = '_CNC',
    B_SIMPLE_DATA = 'DATA',
};

// Launch flags. B_SINGLE_LAUNCH is zero, as the application resources
// store it; an application without resources gets B_MULTIPLE_LAUNCH.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};
