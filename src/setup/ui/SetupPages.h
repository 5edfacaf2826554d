#pragma once

class SetupPageBuilder;

// The settings pages of the options dialog, each built into its page from
// the top (the Servers and Scheduler pages are the dialog's own widgets).
void buildDownloadPage(SetupPageBuilder &b);
void buildDownload2Page(SetupPageBuilder &b);
void buildNzbPage(SetupPageBuilder &b);
void buildNzb2Page(SetupPageBuilder &b);
void buildLogPage(SetupPageBuilder &b);
void buildConnectionPage(SetupPageBuilder &b);
void buildProxyPage(SetupPageBuilder &b);
void buildPar2Page(SetupPageBuilder &b);
void buildUnrarPage(SetupPageBuilder &b);
void buildMisc1Page(SetupPageBuilder &b);
void buildMisc2Page(SetupPageBuilder &b);
void buildMisc3Page(SetupPageBuilder &b);
void buildUserInterfacePage(SetupPageBuilder &b);
void buildUserInterface2Page(SetupPageBuilder &b);
void buildNzbPlayPage(SetupPageBuilder &b);
