// A loadable shell around one of the stand-in's service modules: its start is
// the service's start.  IOP_SERVICE_NAME names the service.
#include "platform/iop_module.h"

int iop_module_start(int argc, char** argv) { return iop::service_start(IOP_SERVICE_NAME, argc, argv); }
