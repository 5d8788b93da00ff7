// The web configuration file (TLS files and basic-authentication users with bcrypt hashes):
// what it accepts, one line for what it does not, and passwords checked against the hashes.
#include "service/WebConfig.h"

#include "base/JuceCore.h"

#include <crypt.h>
#include <gtest/gtest.h>

namespace
{
std::string bcryptOf (const std::string& password, const char* prefix = "$2b$")
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE (crypt_gensalt_rn (prefix, 4, nullptr, 0, salt, sizeof (salt)), nullptr);
    crypt_data data {};
    return crypt_rn (password.c_str(), salt, &data, sizeof (data));
}
}   // namespace

TEST (WebConfig, PasswordsAreCheckedAgainstBcryptHashes)
{
    const auto hash = bcryptOf ("right horse");
    const auto hashY = "$2y$" + bcryptOf ("battery", "$2b$").substr (4);
    WebConfig config;
    std::string error;
    ASSERT_TRUE (WebConfig::parse ("basic_auth_users:\n  prometheus: '" + hash + "'\n  ops: '" + hashY + "'\n", "/tmp", config, error))
        << error;
    EXPECT_TRUE (config.asksForPassword());
    EXPECT_FALSE (config.usesTls());

    const std::tuple<const char*, const char*, bool> cases[] = {
        { "prometheus", "right horse", true },
        { "prometheus", "right horsf", false },
        { "prometheus", "", false },
        { "ops", "battery", true },
        { "ops", "right horse", false },
        { "nobody", "right horse", false },
    };

    for (const auto& [user, password, ok] : cases)
        EXPECT_EQ (config.checkPassword (user, password), ok) << user << " / " << password;
}

TEST (WebConfig, TlsFilesAreReadRelativeToTheConfigFolder)
{
    const auto folder = juce::File::createTempFile ("webconfig");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    folder.getChildFile ("agent.crt").replaceWithText ("CERT");
    folder.getChildFile ("agent.key").replaceWithText ("KEY");
    const auto path = folder.getChildFile ("web.yml");
    path.replaceWithText ("tls_server_config:\n  cert_file: agent.crt\n  key_file: " + folder.getChildFile ("agent.key").getFullPathName() + "\n");

    WebConfig config;
    std::string error;
    ASSERT_TRUE (WebConfig::load (path.getFullPathName().toStdString(), config, error)) << error;
    EXPECT_TRUE (config.usesTls());
    EXPECT_EQ (config.certPem, "CERT");
    EXPECT_EQ (config.keyPem, "KEY");
    EXPECT_EQ (config.certFile, folder.getChildFile ("agent.crt").getFullPathName().toStdString());
    folder.deleteRecursively();
}

TEST (WebConfig, BadFilesAreRefusedWithAReason)
{
    const std::pair<std::string, const char*> cases[] = {
        { "tls_server_config: [", "not valid YAML" },
        { "- a\n- b\n", "not a mapping" },
        { "basic_auth_users:\n  prometheus: secret\n", "the password of 'prometheus' is not a bcrypt hash" },
        { "basic_auth_users:\n  prometheus: $1$abc$def\n", "is not a bcrypt hash" },
        { "basic_auth_users: [a]\n", "basic_auth_users is not a mapping" },
        { "tls_server_config:\n  cert_file: a.crt\n", "needs both cert_file and key_file" },
        { "tls_server_config:\n  cert_file: /nonexistent/a.crt\n  key_file: /nonexistent/a.key\n", "cert_file /nonexistent/a.crt cannot be read" },
        { "tls_server_config:\n  client_auth_type: RequireAndVerifyClientCert\n", "'client_auth_type' is not supported" },
        { "http_server_config:\n  http2: false\n", "setting 'http_server_config' is not supported" },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        WebConfig config;
        std::string error;
        EXPECT_FALSE (WebConfig::parse (text, "/tmp", config, error));
        EXPECT_NE (error.find (expected), std::string::npos) << error;
        EXPECT_EQ (error.find ('\n'), std::string::npos) << error;
    }

    WebConfig config;
    std::string error;
    EXPECT_FALSE (WebConfig::load ("/nonexistent/web.yml", config, error));
    EXPECT_EQ (error, "/nonexistent/web.yml: cannot be read");

    EXPECT_TRUE (WebConfig::parse ("", "/tmp", config, error));
    EXPECT_FALSE (config.usesTls() || config.asksForPassword());
}
