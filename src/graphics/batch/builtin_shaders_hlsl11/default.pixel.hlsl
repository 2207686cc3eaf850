SamplerState _smp_diffuse : register(s0);
Texture2D _tex_diffuse : register(t0);

struct PixelInput
{
	float4 position : SV_POSITION;
	float4 color : COLOR0;
	float2 texture_coordinate : TEXCOORD0;
};

float4 main(PixelInput input) : SV_TARGET
{
	return input.color * _tex_diffuse.Sample(_smp_diffuse, input.texture_coordinate);
}
