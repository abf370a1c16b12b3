// PAPPL calls the driver in a thread per job: the callbacks only hand the document on (Delivery
// runs the backend as a child) and never change the process's ids.
#include "PrinterApp.h"

#include <fcntl.h>
#include <grp.h>
#include <pappl/pappl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CupsJob.h"
#include "Front.h"
#include "PageOptions.h"
#include "RasterPdf.h"

namespace tarvelo::printer {

namespace {

const TPrinterAppConfig* gConfig = nullptr;
constexpr const char* kDriver = "tarvelo_pdf";
constexpr const char* kPrinterName = "tarvelo";

// One document through the backend; a passing fault is tried again while the job waits (CUPS's
// ipp backend waits for the job's end meanwhile); a refusal, or the last failed try, aborts the
// job, which CUPS then cancels without stopping its queue.
bool DeliverDocument(pappl_job_t* job, int fd, int copies, const std::string& format = "",
                     const std::string& options = "") {
  TJobDocument doc{papplJobGetID(job),
                   papplJobGetUsername(job) ? papplJobGetUsername(job) : "",
                   papplJobGetName(job) ? papplJobGetName(job) : "",
                   copies,
                   fd,
                   format,
                   options};
  for (int attempt = 1;; ++attempt) {
    TDeliveryResult result = Deliver(gConfig->delivery, doc);
    for (std::size_t at = 0; at < result.messages.size();) {
      std::size_t end = result.messages.find('\n', at);
      if (end == std::string::npos) end = result.messages.size();
      std::string line = result.messages.substr(at, end - at);
      if (!line.empty()) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "%s", line.c_str());
        if (line.rfind("ERROR: ", 0) == 0) papplJobSetMessage(job, "%s", line.c_str() + 7);
      }
      at = end + 1;
    }
    if (result.outcome == DeliveryOutcome::Delivered) return true;
    if (result.outcome == DeliveryOutcome::Refused || attempt >= gConfig->tries) {
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      return false;
    }
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "Trying again in %d s (try %d of %d).",
                gConfig->retrySeconds, attempt + 1, gConfig->tries);
    std::this_thread::sleep_for(std::chrono::seconds(gConfig->retrySeconds));
  }
}

int CopiesOf(pappl_job_t* job) {
  ipp_attribute_t* attr = papplJobGetAttribute(job, "copies");
  return attr != nullptr ? std::max(1, ippGetInteger(attr, 0)) : 1;
}

// The page size of the job's media as CUPS hands it to the classic queue's filter: its PPD name.
std::string PageSizeOption(const char* media) {
  static const struct {
    const char* pwg;
    const char* ppd;
  } sizes[] = {{"iso_a4_210x297mm", "A4"},
               {"iso_a3_297x420mm", "A3"},
               {"iso_a5_148x210mm", "A5"},
               {"na_letter_8.5x11in", "Letter"},
               {"na_legal_8.5x14in", "Legal"}};
  for (const auto& size : sizes) {
    if (std::strcmp(media, size.pwg) == 0) return std::string("PageSize=") + size.ppd;
  }
  return "PageSize=A4";
}

// The job's page options as CUPS hands them to the classic queue's filter: the page size, and
// what IPP asks of the pages.
std::string OptionsOf(pappl_job_t* job, const char* media) {
  std::string options = PageSizeOption(media);
  for (const char* name : {"page-ranges", "number-up", "orientation-requested", "print-scaling"}) {
    ipp_attribute_t* attr = papplJobGetAttribute(job, name);
    if (attr == nullptr) continue;
    char value[256];
    if (ippGetValueTag(attr) == IPP_TAG_ENUM || ippGetValueTag(attr) == IPP_TAG_INTEGER) {
      std::snprintf(value, sizeof value, "%d", ippGetInteger(attr, 0));
    } else {
      ippAttributeString(attr, value, sizeof value);
    }
    // The values are numbers, ranges and keywords: nothing to quote.
    if (std::strpbrk(value, " \t'\"\\") == nullptr)
      options += std::string(" ") + name + "=" + value;
  }
  return options;
}

bool DeliverFile(pappl_job_t* job, int copies, const std::string& format = "",
                 const std::string& options = "") {
  // A job closed without a document has nothing to write.
  const char* name = papplJobGetFilename(job);
  int fd = name != nullptr ? open(name, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s", std::strerror(errno));
    return false;
  }
  const bool ok = DeliverDocument(job, fd, copies, format, options);
  close(fd);
  return ok;
}

// A document sent by CUPS 2.4's ipp backend has been through CUPS's filters; the job's own
// document, fetched from CUPS, goes to the writer as the classic queue would treat it: a PDF as
// it is unless its options ask for page work, text and photos through the classic queue's filter,
// PostScript as it is. Nothing (the caller writes what came) where there is no such job, its
// document cannot be had, or it is of another type or PostScript that asks for page work (then
// what CUPS made of it keeps the options applied).
std::optional<bool> DeliverAsPrinted(pappl_job_t* job, int copies, const char* media) {
  const std::string user = papplJobGetUsername(job) ? papplJobGetUsername(job) : "";
  TCupsJob cups;
  if (!FindCupsJob(ConnectedPeers(), user, papplJobGetName(job) ? papplJobGetName(job) : "",
                   &cups)) {
    return std::nullopt;
  }
  // Our page size first: the job's own options come after it and win.
  const std::string options =
      OptionsOf(job, media).substr(0, OptionsOf(job, media).find(' ')) + " " + cups.options;
  const bool pageWork = AsksForPageWork(options, std::to_string(copies));
  const std::string& format = cups.format;
  const bool typeset = format == "text/plain" || format == "image/jpeg" || format == "image/png";
  if (!typeset && format != "application/pdf" &&
      !(format == "application/postscript" && !AsksForPageWork(cups.options, "1"))) {
    return std::nullopt;
  }
  std::string why;
  const int fd = FetchDocument(cups, user, gConfig->spoolDir, &why);
  if (fd >= 0 && lseek(fd, 0, SEEK_END) <= 0) why = "it is empty";
  if (!why.empty()) {
    papplLogJob(job, PAPPL_LOGLEVEL_WARN, "CUPS job %d's document not had (%s): writing what came.",
                cups.id, why.c_str());
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Writing CUPS job %d's document (%s) as printed.", cups.id,
              format.c_str());
  bool ok;
  if (typeset || (format == "application/pdf" && pageWork)) {
    ok = DeliverDocument(job, fd, copies, format, options);
  } else {
    ok = DeliverDocument(job, fd, format == "application/pdf" ? 1 : copies);
  }
  close(fd);
  return ok;
}

// PDF, the native format, comes unchanged. The classic queue's filter would pass it on as it is
// unless its options ask for page work: only then does it go through the filter (one process
// less for every other PDF job).
bool PrintFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*) {
  if (std::optional<bool> ok = DeliverAsPrinted(job, options->copies, options->media.size_name)) {
    return *ok;
  }
  const std::string pageOptions = OptionsOf(job, options->media.size_name);
  if (!AsksForPageWork(pageOptions, std::to_string(options->copies))) return DeliverFile(job, 1);
  return DeliverFile(job, options->copies, "application/pdf", pageOptions);
}

// Text and photos are typeset by the classic queue's filter, as for the classic queue.
bool FilterDocument(pappl_job_t* job, pappl_device_t*, void*) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, true);
  const std::string media = options->media.size_name;
  const int copies = options->copies;
  papplJobDeletePrintOptions(options);
  if (std::optional<bool> ok = DeliverAsPrinted(job, copies, media.c_str())) return *ok;
  return DeliverFile(job, copies, papplJobGetFormat(job), OptionsOf(job, media.c_str()));
}

// PostScript stays PostScript: the backend writes it as the classic queue does.
bool FilterPostScript(pappl_job_t* job, pappl_device_t*, void*) {
  return DeliverFile(job, CopiesOf(job));
}

// Raster documents (PWG and Apple raster, and what PAPPL rasterises itself: JPEG, PNG) become a
// PDF whose pages keep the raster's page size.
bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  papplJobSetData(job, new TRasterPdf);
  return true;
}

TRasterPdf* RasterOf(pappl_job_t* job) {
  return static_cast<TRasterPdf*>(papplJobGetData(job));
}

bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  const cups_page_header2_t& h = options->header;
  const unsigned components = h.cupsNumColors == 3 ? 3 : 1;
  if (h.cupsBitsPerColor != 8) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unsupported raster depth %u.", h.cupsBitsPerColor);
    return false;
  }
  const double xdpi = h.HWResolution[0] > 0 ? h.HWResolution[0] : 72;
  const double ydpi = h.HWResolution[1] > 0 ? h.HWResolution[1] : 72;
  RasterOf(job)->StartPage(h.cupsWidth, h.cupsHeight, components, h.cupsWidth * 72.0 / xdpi,
                           h.cupsHeight * 72.0 / ydpi);
  return true;
}

bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned,
                     const unsigned char* line) {
  RasterOf(job)->AddLine(line);
  return true;
}

bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  RasterOf(job)->EndPage();
  return true;
}

bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*) {
  std::unique_ptr<TRasterPdf> raster(RasterOf(job));
  papplJobSetData(job, nullptr);
  std::string pdf;
  if (!raster->Finish(&pdf)) return false;
  raster.reset();
  // A file nobody else can open, gone when closed.
  int fd = open(gConfig->spoolDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, pdf.data(), pdf.size()) == static_cast<ssize_t>(pdf.size());
  // PAPPL repeats the pages of a raster document itself.
  (void)options;
  ok = ok && DeliverDocument(job, fd, 1);
  close(fd);
  return ok;
}

// The device is only the namespace's URI: the backend does all writing.
bool OpenDevice(pappl_device_t*, const char*, const char*) {
  return true;
}
void CloseDevice(pappl_device_t*) {}
ssize_t WriteDevice(pappl_device_t*, const void*, size_t bytes) {
  return static_cast<ssize_t>(bytes);
}

// IPP Everywhere asks for Identify-Printer; a printer without a panel can only say so in its log.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s", message ? message : "");
}

bool DriverCallback(pappl_system_t*, const char*, const char*, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
  // What IPP Everywhere asks for beyond PAPPL's own: a PDF keeps its colours as they are.
  *attrs = ippNew();
  ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr,
               "auto");
  ippAddString(*attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
               nullptr, "auto");
  data->printfile_cb = PrintFile;
  data->identify_cb = Identify;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->rstartjob_cb = StartRasterJob;
  data->rstartpage_cb = StartRasterPage;
  data->rwriteline_cb = WriteRasterLine;
  data->rendpage_cb = EndRasterPage;
  data->rendjob_cb = EndRasterJob;
  data->format = "application/pdf";
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "tarvelo PDF");
  data->ppm = 60;
  data->ppm_color = 60;
  data->kind = PAPPL_KIND_DOCUMENT;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported = static_cast<pappl_color_mode_t>(
      PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME);
  data->color_default = PAPPL_COLOR_MODE_AUTO;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->raster_types = static_cast<pappl_raster_type_t>(PAPPL_PWG_RASTER_TYPE_SGRAY_8 |
                                                        PAPPL_PWG_RASTER_TYPE_SRGB_8);
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->num_resolution = 2;
  data->x_resolution[0] = data->y_resolution[0] = 150;
  data->x_resolution[1] = data->y_resolution[1] = 300;
  data->x_default = data->y_default = 300;
  data->left_right = 423;
  data->bottom_top = 423;
  static const char* media[] = {"iso_a4_210x297mm", "iso_a3_297x420mm", "iso_a5_148x210mm",
                                "na_letter_8.5x11in", "na_legal_8.5x14in"};
  data->num_media = sizeof media / sizeof media[0];
  for (int i = 0; i < data->num_media; ++i) data->media[i] = media[i];
  data->num_source = 1;
  data->source[0] = "auto";
  data->num_type = 1;
  data->type[0] = "stationery";
  pappl_media_col_t& a4 = data->media_default;
  std::snprintf(a4.size_name, sizeof a4.size_name, "iso_a4_210x297mm");
  a4.size_width = 21000;
  a4.size_length = 29700;
  a4.left_margin = a4.right_margin = 423;
  a4.top_margin = a4.bottom_margin = 423;
  std::snprintf(a4.source, sizeof a4.source, "auto");
  std::snprintf(a4.type, sizeof a4.type, "stationery");
  data->media_ready[0] = a4;
  return true;
}

// The socket's folder: only root and lp (CUPS's backends) may enter it, so no other user can
// reach the printer and claim to be someone else. PAPPL's own socket lies in a folder of it that
// only root may enter: the front (Front.h) is the one way in.
bool MakeFolder(const std::string& folder, gid_t gid, mode_t mode) {
  if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return false;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok =
      fstat(fd, &st) == 0 && st.st_uid == 0 && fchown(fd, 0, gid) == 0 && fchmod(fd, mode) == 0;
  close(fd);
  return ok;
}

std::string InnerSocket(const std::string& socket) {
  return socket.substr(0, socket.rfind('/')) + "/pappl/printer.sock";
}

bool MakeSocketFolders(const std::string& socket) {
  const std::string folder = socket.substr(0, socket.rfind('/'));
  group* lp = getgrnam("lp");
  if (!MakeFolder(folder, lp != nullptr ? lp->gr_gid : 0, 0750) ||
      !MakeFolder(folder + "/pappl", 0, 0700)) {
    return false;
  }
  unlink(socket.c_str());
  unlink(InnerSocket(socket).c_str());
  return true;
}

}  // namespace

int RunPrinterApp(const TPrinterAppConfig& config) {
  gConfig = &config;
  if (!MakeSocketFolders(config.socket)) {
    std::fprintf(stderr, "tarvelo-printer: cannot make the socket's folder for %s: %s\n",
                 config.socket.c_str(), std::strerror(errno));
    return 1;
  }
  mkdir(config.spoolDir.c_str(), 0700);
  // No TCP port, no TLS, no DNS-SD name, no web pages.
  pappl_system_t* system =
      papplSystemCreate(PAPPL_SOPTIONS_NO_TLS, "tarvelo", 0, nullptr, config.spoolDir.c_str(),
                        config.logFile.c_str(), PAPPL_LOGLEVEL_INFO, nullptr, false);
  if (system == nullptr) return 1;
  const std::string inner = InnerSocket(config.socket);
  if (!papplSystemAddListeners(system, inner.c_str())) {
    std::fprintf(stderr, "tarvelo-printer: cannot listen on %s: %s\n", inner.c_str(),
                 std::strerror(errno));
    papplSystemDelete(system);
    return 1;
  }
  static pappl_pr_driver_t drivers[] = {{kDriver, "tarvelo PDF", nullptr, nullptr}};
  papplSystemSetPrinterDrivers(system, 1, drivers, nullptr, nullptr, DriverCallback, nullptr);
  papplDeviceAddScheme("tarvelo", PAPPL_DEVTYPE_CUSTOM_LOCAL, nullptr, OpenDevice, CloseDevice,
                       nullptr, WriteDevice, nullptr, nullptr);
  papplSystemAddMIMEFilter(system, "application/postscript", "application/pdf", FilterPostScript,
                           nullptr);
  // Before PAPPL's own JPEG and PNG filters, which would make raster pages of them.
  for (const char* format : {"image/jpeg", "image/png", "text/plain"}) {
    papplSystemAddMIMEFilter(system, format, "application/pdf", FilterDocument, nullptr);
  }
  pappl_printer_t* printer =
      papplPrinterCreate(system, 0, kPrinterName, kDriver, "MFG:tarvelo;MDL:PDF;CMD:PDF,PS;",
                         config.delivery.deviceUri.c_str());
  if (printer == nullptr) {
    std::fprintf(stderr, "tarvelo-printer: cannot make the printer\n");
    papplSystemDelete(system);
    return 1;
  }
  papplPrinterSetDNSSDName(printer, nullptr);
  // Jobs are written one child each; CUPS need not wait for the one before.
  papplPrinterSetMaxActiveJobs(printer, 0);
  papplSystemSetDefaultPrinterID(system, papplPrinterGetID(printer));
  std::string why;
  const auto statusOf = [printer](int id) {
    pappl_job_t* job = papplPrinterFindJob(printer, id);
    return job != nullptr ? TJobStatus{papplJobGetState(job), papplJobGetTimeCompleted(job)}
                          : TJobStatus{static_cast<ipp_jstate_t>(0), 0};
  };
  // PAPPL listens already, so the first connections wait in its queue until it runs.
  if (!StartFront(config.socket, inner, statusOf, &why)) {
    std::fprintf(stderr, "tarvelo-printer: cannot listen on %s: %s\n", config.socket.c_str(),
                 why.c_str());
    papplSystemDelete(system);
    return 1;
  }
  papplSystemRun(system);
  papplSystemDelete(system);
  return 0;
}

}  // namespace tarvelo::printer
