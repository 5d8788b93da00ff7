#pragma once

#include <map>
#include <string>

/** The web configuration file of a Prometheus exporter (the --web.config.file format):

        tls_server_config:
          cert_file: /etc/zvk-agent/agent.crt
          key_file: /etc/zvk-agent/agent.key
        basic_auth_users:
          prometheus: $2y$10$...        # a bcrypt hash

    Both parts are optional; without tls_server_config the endpoint speaks plain HTTP, and
    without users it asks for no password. Relative file names are taken from the
    configuration file's folder.
*/
struct WebConfig
{
    std::string certFile, keyFile;
    std::string certPem, keyPem;   // the files' contents, read when the configuration is loaded
    std::map<std::string, std::string> users;   // name: bcrypt hash

    bool usesTls() const noexcept { return ! certPem.empty(); }
    bool asksForPassword() const noexcept { return ! users.empty(); }

    /** Reads the file; on failure returns false with one line saying why in error. */
    static bool load (const std::string& path, WebConfig& config, std::string& error);

    /** The same from YAML text, with relative file names taken from folder. */
    static bool parse (const std::string& yamlText, const std::string& folder, WebConfig& config, std::string& error);

    /** Whether password matches the bcrypt hash of user; false for unknown users. */
    bool checkPassword (const std::string& user, const std::string& password) const;
};
