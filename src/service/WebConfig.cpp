#include "service/WebConfig.h"

#include <crypt.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <yaml-cpp/yaml.h>

namespace
{
bool readWhole (const std::string& path, std::string& content)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        return false;

    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return ! in.bad();
}

bool isBcrypt (const std::string& hash)
{
    return hash.size() == 60 && hash[0] == '$' && hash[1] == '2' && (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y') && hash[3] == '$';
}
}   // namespace

bool WebConfig::load (const std::string& path, WebConfig& config, std::string& error)
{
    std::string text;

    if (! readWhole (path, text))
    {
        error = path + ": cannot be read";
        return false;
    }

    const auto slash = path.rfind ('/');
    const auto folder = slash == std::string::npos ? std::string (".") : path.substr (0, slash == 0 ? 1 : slash);

    if (! parse (text, folder, config, error))
    {
        error = path + ": " + error;
        return false;
    }

    return true;
}

bool WebConfig::parse (const std::string& yamlText, const std::string& folder, WebConfig& config, std::string& error)
{
    config = {};

    try
    {
        const auto root = YAML::Load (yamlText);

        if (root.IsNull())
            return true;

        if (! root.IsMap())
        {
            error = "not a mapping of settings";
            return false;
        }

        for (const auto& entry : root)
        {
            const auto key = entry.first.as<std::string>();

            if (key == "tls_server_config")
            {
                if (! entry.second.IsMap())
                {
                    error = "tls_server_config is not a mapping";
                    return false;
                }

                for (const auto& tls : entry.second)
                {
                    const auto tlsKey = tls.first.as<std::string>();

                    if (tlsKey == "cert_file")
                        config.certFile = tls.second.as<std::string>();
                    else if (tlsKey == "key_file")
                        config.keyFile = tls.second.as<std::string>();
                    else
                    {
                        error = "tls_server_config: setting '" + tlsKey + "' is not supported";
                        return false;
                    }
                }

                if (config.certFile.empty() || config.keyFile.empty())
                {
                    error = "tls_server_config needs both cert_file and key_file";
                    return false;
                }
            }
            else if (key == "basic_auth_users")
            {
                if (! entry.second.IsMap())
                {
                    error = "basic_auth_users is not a mapping of user names to bcrypt hashes";
                    return false;
                }

                for (const auto& user : entry.second)
                {
                    const auto name = user.first.as<std::string>();
                    const auto hash = user.second.IsScalar() ? user.second.as<std::string>() : std::string();

                    if (! isBcrypt (hash))
                    {
                        error = "basic_auth_users: the password of '" + name + "' is not a bcrypt hash";
                        return false;
                    }

                    config.users[name] = hash;
                }
            }
            else
            {
                error = "setting '" + key + "' is not supported";
                return false;
            }
        }
    }
    catch (const YAML::Exception& e)
    {
        error = "not valid YAML: " + std::string (e.what());
        return false;
    }

    for (auto* name : { &config.certFile, &config.keyFile })
        if (! name->empty() && name->front() != '/')
            *name = folder + "/" + *name;

    if (! config.certFile.empty())
    {
        if (! readWhole (config.certFile, config.certPem) || config.certPem.empty())
        {
            error = "cert_file " + config.certFile + " cannot be read";
            return false;
        }

        if (! readWhole (config.keyFile, config.keyPem) || config.keyPem.empty())
        {
            error = "key_file " + config.keyFile + " cannot be read";
            return false;
        }
    }

    return true;
}

bool WebConfig::checkPassword (const std::string& user, const std::string& password) const
{
    const auto found = users.find (user);

    if (found == users.end())
        return false;

    crypt_data data {};
    const auto* result = ::crypt_rn (password.c_str(), found->second.c_str(), &data, sizeof (data));

    if (result == nullptr || found->second.size() != std::strlen (result))
        return false;

    // Compared in full whatever differs first, so the time taken says nothing of where.
    unsigned char difference = 0;

    for (size_t i = 0; i < found->second.size(); ++i)
        difference |= (unsigned char) (found->second[i] ^ result[i]);

    return difference == 0;
}
