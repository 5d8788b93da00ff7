#include "SimWebPage.h"

#include <sstream>

namespace devsim
{
namespace
{
std::string escapeHtml (const std::string& text)
{
    std::string out;

    for (auto c : text)
    {
        switch (c)
        {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default:
                if ((unsigned char) c >= 0x20)
                    out += c;
                break;
        }
    }

    return out;
}

std::string statusPage (const SimulatedDevice& sim)
{
    std::string rows;

    for (auto& p : sim.properties)
        rows += "<tr><td>" + escapeHtml (p.name) + "</td><td>" + escapeHtml (p.value) + "</td></tr>\n";

    const auto title = escapeHtml (sim.getName());
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n"
                                                                                    "<body style=\"font-family: sans-serif\">\n<h1>" +
        title + "</h1>\n"
                "<p>Model " +
        escapeHtml (sim.getModel()) + ", MAC " + escapeHtml (sim.getMac()) + "</p>\n"
                                                                             "<table>\n" +
        rows + "</table>\n</body></html>\n";
}
}

std::string webPageResponse (const std::string& requestHead, const SimulatedDevice& device)
{
    std::istringstream requestLine (requestHead.substr (0, requestHead.find ('\r')));
    std::string method, path;
    requestLine >> method >> path;

    std::string status = "404 Not Found", body = "<html><body>Not found</body></html>\n";

    if (method == "GET" && (path == "/" || path == "/index.html"))
        status = "200 OK", body = statusPage (device);

    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Content-Length: " +
        std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
}
