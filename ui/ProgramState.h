#pragma once
// What outlives a single event handler, each part kept by the subsystem that owns it. Created
// empty at start, owned by the application object and handed to handlers by reference; no
// globals, so a test can create many programs in turn.

#include "certificate/CertificateModel.h"
#include "certificate/Layout.h"
#include "records/Records.h"
#include "templates/TemplateStore.h"

// The certificate on screen and where its last text pass put the text origin and the seal.
struct CertificateState {
    CertificateModel Model;
    LayoutResult Layout;
};

struct ProgramState {
    CertificateState Certificate;
    RecordsState Records;
    TemplateSelection Templates;
};
