<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Toca para hacer la foto</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Elige la ropa adecuada</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Para probártela</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Denegar</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Permitir</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>La vista web solicita un permiso</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>La vista web solicita el permiso «%1»</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Tu foto está en</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>proceso de impresión</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>HOMBRE</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>MUJER</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Elige tu género</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Para la ropa que vas a probar</translation>
    </message>
</context>
</TS>
