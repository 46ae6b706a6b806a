# cmake -DOPENSSL=<openssl> -DOUT=<dir> -P make_certificates.cmake
# A private CA and a server certificate for localhost and 127.0.0.1, signed by it.
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/server.ext
"basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
")
function(run)
    execute_process(COMMAND ${OPENSSL} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "openssl ${ARGN} failed: ${err}")
    endif()
endfunction()
run(req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
    -keyout ${OUT}/ca.key -out ${OUT}/ca.pem -subj "/O=Tallivo Demo/CN=Tallivo Demo CA"
    -addext "basicConstraints=critical,CA:TRUE"
    -addext "keyUsage=critical,keyCertSign,cRLSign")
run(req -newkey rsa:2048 -nodes -sha256
    -keyout ${OUT}/server.key -out ${OUT}/server.csr -subj "/O=Tallivo Demo/CN=localhost")
run(x509 -req -sha256 -days 825 -in ${OUT}/server.csr -CA ${OUT}/ca.pem -CAkey ${OUT}/ca.key
    -CAcreateserial -out ${OUT}/server.pem -extfile ${OUT}/server.ext)
file(REMOVE ${OUT}/server.csr ${OUT}/server.ext)
