<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Toque para tirar a foto</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Escolha a roupa certa</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Para experimentar</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Negar</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Permitir</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>A vista web pede uma permissão</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>A vista web pede a permissão «%1»</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>A sua foto está a ser</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>impressa</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>HOMEM</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>MULHER</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Escolha o seu género</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Para as roupas que vai provar</translation>
    </message>
</context>
</TS>
