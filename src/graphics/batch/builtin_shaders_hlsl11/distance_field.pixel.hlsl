cbuffer Constants
{
	float4 _const_smoothing;
};

SamplerState _smp_diffuse : register(s0);
Texture2D _tex_diffuse : register(t0);

struct PixelInput
{
	float4 position : SV_POSITION;
	float2 texture_coordinate : TEXCOORD0;
	float4 color : COLOR0;
};

float4 main(PixelInput input) : SV_TARGET
{
	float4 texel = _tex_diffuse.Sample(_smp_diffuse, input.texture_coordinate);
	// smoothstep(0.5 - s, 0.5 + s, alpha), written out
	float t = saturate((texel.a - (0.5 - _const_smoothing.x)) / (2.0 * _const_smoothing.x));
	texel.a = t * t * (3.0 - 2.0 * t);
	return input.color * texel;
}
