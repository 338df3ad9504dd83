#pragma once
// What outlives a single event handler, each part kept by the subsystem that owns it. Created
// empty at start, owned by the application object and handed to handlers by reference; no
// globals, so a test can create many programs in turn.

#include "certificate/CertificateModel.h"
#include "certificate/Layout.h"
#include "designs/Design.h"
#include "records/Records.h"
#include "templates/TemplateStore.h"

// The certificate on screen and where its last text pass put the text origin and the seal.
struct CertificateState {
    CertificateModel Model;
    LayoutResult Layout;
};

// The design the window shows, once one was opened or saved in this session.
struct DesignState {
    QString Path;        // empty: no design opened or saved yet
    Design Saved;        // as it was last opened or saved, to tell unsaved changes
    bool RosterMissing = false;  // opened without its roster: its bindings wait in Saved
    QStringList Recent;  // 最近的方案, newest first
};

struct ProgramState {
    CertificateState Certificate;
    RecordsState Records;
    TemplateSelection Templates;
    DesignState Designs;
};
