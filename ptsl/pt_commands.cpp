/*
 * Builds the JSON body for each Pro Tools command, sends it through PTSLClient::send_command and
 * picks out the reply fields callers need. Transport failures and hard errors already arrive as
 * PtslError from the client, so what is left to decide here is the warning-only answer: the
 * session path, save, close and open calls turn it into an exception, while rename_clip hands the
 * warnings back. No state is kept between calls.
 */
#include "ptsl/pt_commands.h"

namespace mql::pt {

namespace {

ojson pagination_everything()
{
    ojson p = ojson::object();
    p["limit"] = 0;
    p["offset"] = 0;
    return p;
}

// A warning-only answer to a session command: Pro Tools accepted it but did not
// carry it out, a failure named by what did not happen.
void require_carried_out(const ojson& reply, const char* what_did_not_happen)
{
    const std::vector<std::string> warnings = reply_warnings(reply);
    if (warnings.empty()) return;
    std::string texts;
    for (const std::string& w : warnings) {
        // Warnings "a" and "b" become "a; b". A warning without a message arrives as an empty
        // string, so the joined text can be empty even though warnings exist; the colon is then
        // left out below.
        if (!texts.empty()) texts += "; ";
        texts += w;
    }
    throw PtslError(PtslErrorKind::WarningOnly, std::string("Pro Tools did not ") + what_did_not_happen +
                                                    " (it answered with a warning only)" +
                                                    (texts.empty() ? "" : ": " + texts));
}

} // namespace

void check_alive(PTSLClient& client, double timeout_s)
{
    // A null body sends no request body. The reply is dropped because returning without an
    // exception is the whole answer.
    client.send_command("CId_GetPTSLVersion", nullptr, timeout_s);
}

ojson export_session_info_body(const std::string& output_path, const std::string& track_list_type)
{
    // Keys in the order Pro Tools documents them.
    ojson body = ojson::object();
    // ojson keeps insertion order and the encoder writes keys in that order, so moving these
    // assignments changes the text that is sent.
    body["include_file_list"] = false;
    body["include_clip_list"] = false;
    body["include_markers"] = false;
    body["include_plugin_list"] = false;
    body["include_track_edls"] = true;
    body["show_sub_frames"] = false;
    body["include_user_timestamps"] = false;
    body["track_list_type"] = track_list_type;
    body["fade_handling_type"] = "ShowCrossfades";
    body["location_type"] = "TLType_Samples";
    body["text_as_file_format"] = "UTF8";
    body["output_type"] = "ESI_File";
    body["output_path"] = output_path;
    return body;
}

void export_session_info(PTSLClient& client, const std::string& output_path, const std::string& track_list_type)
{
    // With no deadline, this wait ends early only through a failed call, a PtslStopScope on this
    // thread or a disconnect of the client.
    client.send_command("CId_ExportSessionInfoAsText", export_session_info_body(output_path, track_list_type),
                        std::nullopt);
}

std::vector<std::string> rename_clip(PTSLClient& client, const std::string& clip_name, const std::string& new_name,
                                     std::optional<double> timeout_s)
{
    ojson body = ojson::object();
    body["clip_name"] = clip_name;
    body["new_name"] = new_name;
    body["rename_file"] = true;
    // A hard refusal still throws; its name_taken() tells a duplicate name from other refusals.
    return reply_warnings(client.send_command("CId_RenameTargetClip", body, timeout_s));
}

std::string session_name(PTSLClient& client)
{
    const ojson reply = client.send_command("CId_GetSessionName");
    const auto it = reply.find("session_name");
    // A missing or non-text field gives an empty name instead of an error, unlike session_path.
    if (it != reply.end() && it->is_string()) return it->get<std::string>();
    return {};
}

ojson timeline_files_request()
{
    ojson body = ojson::object();
    body["file_filters"] = ojson::array({"OnTimeline_Files"});
    body["pagination_request"] = pagination_everything();
    return body;
}

ojson clip_list_request()
{
    ojson body = ojson::object();
    body["pagination_request"] = pagination_everything();
    return body;
}

ojson timeline_files(PTSLClient& client, double timeout_s)
{
    return client.send_command("CId_GetFileLocation", timeline_files_request(), timeout_s);
}

ojson clip_list(PTSLClient& client, double timeout_s)
{
    return client.send_command("CId_GetClipList", clip_list_request(), timeout_s);
}

std::string session_path(PTSLClient& client)
{
    const ojson reply = client.send_command("CId_GetSessionPath");
    // Must come before the path is read: a warning-only reply may hold no path and would otherwise
    // be reported as MalformedReply instead of WarningOnly.
    require_carried_out(reply, "give the session path");
    std::string path;
    const auto it = reply.find("session_path");
    if (it != reply.end()) {
        // The contains test has to precede the lookup, since operator[] on a const object requires
        // the key to exist.
        if (it->is_object() && it->contains("path") && (*it)["path"].is_string())
            path = (*it)["path"].get<std::string>();
        else if (it->is_string())
            path = it->get<std::string>();
    }
    if (path.empty()) throw PtslError(PtslErrorKind::MalformedReply, "Empty session path returned by Pro Tools");
    return path;
}

void save_session(PTSLClient& client)
{
    require_carried_out(client.send_command("CId_SaveSession"), "save the session");
}

void close_session(PTSLClient& client)
{
    ojson body = ojson::object();
    // Unsaved changes are discarded, so a caller that wants them kept must have save_session
    // succeed first.
    body["save_on_close"] = false;
    require_carried_out(client.send_command("CId_CloseSession", body), "close the session");
}

void open_session(PTSLClient& client, const std::string& path)
{
    ojson body = ojson::object();
    body["session_path"] = path;
    require_carried_out(client.send_command("CId_OpenSession", body), "reopen the session");
}

} // namespace mql::pt
